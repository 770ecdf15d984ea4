// Setup: the wizard that installs the calendar.
#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "setup_form.h"
#include "welcome_picture.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Almaquin Setup"));
  QApplication::setWindowIcon(SetupIcon());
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
