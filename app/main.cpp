// Program entry: one running copy per user, then the main window.
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "almaquin_version.h"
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

namespace {

// The options of the manual page (packaging/almaquin.1), as the command line explains them.
constexpr char Usage[] =
    "Usage: almaquin [OPTION]\n"
    "A perpetual calendar of the Gregorian years 1583 to 9999. Without an option the\n"
    "calendar's window opens; while it is open, a second start brings it to the front.\n"
    "\n"
    "  --export-ics FROM TO [FILE]  write the recurring days, the principal Moon phases\n"
    "                               and the notes of the years FROM to TO as an iCalendar\n"
    "                               file (Almaquin<FROM>-<TO>.ics beside the program)\n"
    "  --sync                       synchronise the notes once with the CalDAV server\n"
    "  --sync-password-file FILE    with --sync: read the server's password from FILE\n"
    "  --help                       show this text and exit\n"
    "  --version                    show the version and exit\n";

// --help and --version answer on stdout before anything else: no display, no settings,
// and no word with a copy that runs.
std::optional<int> RunInformationCommandLine(int argc, char** argv) {
  if (argc != 2) return std::nullopt;
  const std::string option = argv[1];
  if (option == "--help")
    std::cout << Usage;
  else if (option == "--version")
    std::cout << "Almaquin " ALMAQUIN_VERSION "\n";
  else
    return std::nullopt;
  std::cout.flush();
  return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const std::optional<int> status = RunInformationCommandLine(argc, argv)) return *status;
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
    if (instance.AskFirstCopyToRaise()) return 0;
    // A copy that holds the name and never answers is hung, or stopped: starting another
    // beside it could lose what either saves, so the user is told and nothing starts.
    const QString text = QStringLiteral(
        "Almaquin is already running, but it does not answer.\n\n"
        "Close it, or end it if it does not close, and start Almaquin again.");
    std::cerr << "Almaquin: " << text.section('\n', 0, 0).toStdString() << std::endl;
    QMessageBox::warning(nullptr, QStringLiteral("Almaquin"), text);
    return 1;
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
