// Program entry: one running copy per user, then the main window.
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <exception>
#include <iostream>
#include <string>

#include "ansi_text.h"
#include "controls.h"
#include "font_configuration.h"
#include "ical_export.h"
#include "main_form.h"
#include "orderly_end.h"
#include "pictures.h"
#include "pictures_ahead.h"
#include "single_instance.h"
#include "sound_player.h"
#include "sync_back_end.h"

int main(int argc, char* argv[]) {
  // A scheduled export needs no window and no single-instance test.
  if (const std::optional<int> status = RunExportCommandLine(argc, argv)) return *status;
  // So does a scheduled sync; it needs Qt's network, not a display.
  if (argc >= 2 && std::string(argv[1]) == "--sync") {
    QCoreApplication app(argc, argv);
    std::string error;
    SyncBackEnd* backEnd = LoadSyncBackEnd(&error);
    if (backEnd == nullptr) {
      std::cerr << "Almaquin: " << error << std::endl;
      return 1;
    }
    return backEnd->RunCommandLine(argc, argv);
  }

  FontConfigurationPreload fonts;
  // The menu stays in the window; asking the desktop for a global menu bar costs time at
  // every start.
  QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  QApplication app(argc, argv);

  // A later copy only asks the running one to come to the front, before any form exists.
  SingleInstance instance(QStringLiteral("YourMutexName"));
  if (!instance.IsFirst()) {
    instance.AskFirstCopyToRaise();
    return 0;
  }

  // Drawn on the other core while this thread makes the window, at the ratio of the screen
  // it opens on.
  const QScreen* screen = QGuiApplication::primaryScreen();
  PicturesAhead pictures(screen != nullptr ? screen->devicePixelRatio() : 1.0);

  QApplication::setApplicationName(QStringLiteral("Almaquin"));
  // The window's app id on Wayland: the name of the menu entry and of the AppStream
  // metainfo, so that desktops match the window to its entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.almaquin.Almaquin"));
  QApplication::setStyle(StyleWithDrawnIcons());
  // Signals and the session's end close the window as the user would.
  OrderlyEnd orderlyEnd;
  try {
    const std::unique_ptr<SoundPlayer> player = CreateSystemSoundPlayer();
    fonts.Wait();
    // The window's text boxes lay out their empty text once before they take the form's
    // font: with the desktop's font in force, that loads a face the window never shows.
    const QFont desktopFont = QApplication::font();
    QFont formFont(QStringLiteral("Tahoma"));
    formFont.setPixelSize(PixelsOfPoints(8));
    QApplication::setFont(formFont);
    FormEnvironment environment = SystemEnvironment(player.get());
    environment.Pictures = pictures.Form();
    TForm1 form(std::move(environment));
    QApplication::setFont(desktopFont);
    QApplication::setWindowIcon(ProgramIcon(pictures.Icon()));
    QObject::connect(&instance, &SingleInstance::RaiseRequested, &form,
                     [&form] { BringToFront(&form); });
    form.show();
    // A fatal check of the start-up closes the window before it is ever shown.
    if (form.isHidden()) return 0;
    if (!orderlyEnd.Requested()) app.exec();
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, QStringLiteral("Error"), TextOfBytes(error.what()));
  }
  return 0;
}
