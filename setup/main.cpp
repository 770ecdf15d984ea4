// Setup: the wizard that installs the calendar, or with "--install usa|other
// [--autostart]" the same install step without a window and without questions.
#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <string>
#include <vector>

#include "setup_form.h"
#include "welcome_picture.h"
#include "windows_drive.h"

int main(int argc, char* argv[]) {
  // This path returns before any QApplication is built; everything after "--install" is passed on
  // as the arguments.
  if (argc > 1 && std::string(argv[1]) == "--install") {
    std::error_code error;
    // The folder of the running program comes from /proc/self/exe. When that link cannot be read,
    // argv[0] made absolute is used instead.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string exeDir =
        (error ? std::filesystem::absolute(argv[0]) : self).parent_path().string() + "/";
    return InstallWithoutQuestions(std::vector<std::string>(argv + 2, argv + argc), exeDir,
                                   SystemDirectoryOf(exeDir), DriveRoot().string());
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Almaquin Setup"));
  QApplication::setWindowIcon(SetupIcon());
  // An exception while building or running the wizard is shown in a message box, and the exit
  // status becomes 1.
  try {
    TForm1 form(SystemSetupEnvironment());
    form.show();
    return app.exec();
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, QStringLiteral("Almaquin Setup"),
                          QString::fromLocal8Bit(error.what()));
  }
  return 1;
}
