// This platform's INF installer, present in the system directory as setupapi.dll and
// started as "setupapi.dll InstallHinfSection <section> <mode> <script path>" (the last
// three as one argument, as rundll32 hands its command tail to the entry). It works on the
// Windows drive of the user who runs it; what it did is in the drive's setupapi.log, and
// its faults go to the standard error as well.
//
// With a display, as a desktop installer does, it says what it did: a run that fails, in a
// window; a run that adds or removes a menu item, through the desktop's notification
// service when one runs, else in a window. Started with "--ask <name> <folder>" before
// "InstallHinfSection" (the menu entry's "Uninstall"), it first asks whether to go on.
// Without a display (Setup's --install, scripts) it shows nothing.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "inf_installer.h"
#include "windows_drive.h"

#ifdef ALMAQUIN_INSTALLER_WINDOW
#include <fcntl.h>
#include <sys/file.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QDBusMessage>
#include <QMessageBox>
#include <QVariantMap>
#endif

namespace {

std::filesystem::path OwnProgram(const char* argv0) {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return self;
  return std::filesystem::absolute(argv0, error);
}

#ifdef ALMAQUIN_INSTALLER_WINDOW
bool HasDisplay() {
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr ||
         std::getenv("QT_QPA_PLATFORM") != nullptr;
}

const QString Caption = QStringLiteral("Almaquin Setup");

// The application object, made at the first window or message and ended with main().
std::unique_ptr<QApplication> TheApplication;

void Application(int& argc, char* argv[]) {
  if (!TheApplication) TheApplication = std::make_unique<QApplication>(argc, argv);
}

// True when the desktop's notification service took the message.
bool Notify(const QString& text) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.almaquin.Almaquin"));
  call << Caption << 0u << QStringLiteral("org.almaquin.Almaquin") << Caption << text
       << QStringList() << hints << -1;
  const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
  return reply.type() == QDBusMessage::ReplyMessage;
}
#endif

#ifdef ALMAQUIN_INSTALLER_WINDOW
// True while the calendar runs for this user: it holds the lock of its one-copy name in
// the user's runtime folder for as long as it runs (platform/single_instance.cpp).
bool CalendarRuns() {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  const QByteArray lock =
      QFile::encodeName((runtime.isEmpty() ? QDir::tempPath() : runtime) +
                        QStringLiteral("/YourMutexName-") + QString::number(::getuid()) +
                        QStringLiteral(".lock"));
  const int file = ::open(lock.constData(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  const bool held = ::flock(file, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(file);
  return held;
}
#endif

// Before a removal from the menu: a calendar that is open must be closed first (its files
// would go while it runs, and it would write its settings again). True when it is open,
// which the user is told.
bool SaidCalendarIsOpen(int& argc, char* argv[], const std::string& name) {
#ifdef ALMAQUIN_INSTALLER_WINDOW
  if (!CalendarRuns()) return false;
  const std::string text =
      name + " is open. Close it, then choose Uninstall again. Nothing was removed.";
  std::cerr << "setupapi.dll: " << text << '\n';
  if (HasDisplay()) {
    Application(argc, argv);
    QMessageBox::warning(nullptr, Caption, QString::fromLocal8Bit(text));
  }
  return true;
#else
  (void)argc;
  (void)argv;
  (void)name;
  return false;
#endif
}

// Asks before a removal from the menu; true to go on.
bool Confirmed(int& argc, char* argv[], const std::string& question) {
#ifdef ALMAQUIN_INSTALLER_WINDOW
  if (!HasDisplay()) return true;
  Application(argc, argv);
  return QMessageBox::question(nullptr, Caption, QString::fromLocal8Bit(question),
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
#else
  (void)argc;
  (void)argv;
  (void)question;
  return true;
#endif
}

void TellSuccess(int& argc, char* argv[], const std::string& message) {
#ifdef ALMAQUIN_INSTALLER_WINDOW
  if (!HasDisplay() || message.empty()) return;
  Application(argc, argv);
  const QString text = QString::fromLocal8Bit(message);
  if (Notify(text)) return;
  QMessageBox::information(nullptr, Caption, text);
#else
  (void)argc;
  (void)argv;
  (void)message;
#endif
}

void ShowFailure(int& argc, char* argv[], const std::string& message) {
#ifdef ALMAQUIN_INSTALLER_WINDOW
  if (!HasDisplay()) return;
  Application(argc, argv);
  QMessageBox::critical(nullptr, QStringLiteral("Installer"), QString::fromLocal8Bit(message));
#else
  (void)argc;
  (void)argv;
  (void)message;
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
  int first = 1;
  std::string askName, askFolder;
  const bool ask = argc > 4 && std::string(argv[1]) == AskFirstOption;
  if (ask) {
    askName = argv[2];
    askFolder = argv[3];
    first = 4;
  }
  if (argc < first + 2 || !SameNameNoCase(argv[first], "InstallHinfSection")) {
    std::cerr << "usage: setupapi.dll [--ask NAME FOLDER] InstallHinfSection \"<section> <mode> "
                 "<script path>\"\n";
    return 2;
  }
  // The tail may also come split into words when started by hand.
  std::string tail = argv[first + 1];
  for (int i = first + 2; i < argc; ++i) tail += std::string(" ") + argv[i];

  if (ask && SaidCalendarIsOpen(argc, argv, askName)) {
#ifdef ALMAQUIN_INSTALLER_WINDOW
    TheApplication.reset();
#endif
    return 1;
  }
  if (ask && !Confirmed(argc, argv, RemovalQuestion(askName, askFolder))) {
#ifdef ALMAQUIN_INSTALLER_WINDOW
    TheApplication.reset();
#endif
    return 0;
  }
  const InstallReport report = InstallHinfSection(tail, UserInstallerPlaces(OwnProgram(argv[0])));
  for (const auto& note : report.Notes) std::cerr << "setupapi.dll: note: " << note << '\n';
  for (const auto& fault : report.Errors) std::cerr << "setupapi.dll: error: " << fault << '\n';
  if (report.Succeeded())
    TellSuccess(argc, argv, SuccessMessage(report, askFolder));
  else
    ShowFailure(argc, argv, FailureMessage(tail, report));
#ifdef ALMAQUIN_INSTALLER_WINDOW
  TheApplication.reset();
#endif
  return report.Succeeded() ? 0 : 1;
}
