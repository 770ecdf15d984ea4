// Program entry: one running copy per user, then the main window.
#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "ansi_text.h"
#include "main_form.h"
#include "orderly_end.h"
#include "pictures.h"
#include "single_instance.h"
#include "sound_player.h"

int main(int argc, char* argv[]) {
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

  QApplication::setApplicationName(QStringLiteral("Almaquin"));
  QApplication::setWindowIcon(ProgramIcon());
  // Signals and the session's end close the window as the user would.
  OrderlyEnd orderlyEnd;
  try {
    const std::unique_ptr<SoundPlayer> player = CreateSystemSoundPlayer();
    TForm1 form(SystemEnvironment(player.get()));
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
