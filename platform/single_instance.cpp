#include "single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cerrno>

namespace {

constexpr char kRaiseRequest[] = "raise\n";
constexpr char kRaiseAnswer[] = "ok\n";
// A first copy that holds the lock but is not listening yet is still starting; it is
// given this long before the later copy gives up.
constexpr int kFirstCopyStartMs = 3000;
constexpr int kConnectRetryMs = 50;
constexpr int kAnswerWaitMs = 2000;

// The runtime folder is private to the user (mode 0700), so no other user can hold our
// lock or listen under our socket's name.
QString RuntimeFolder(bool* isPrivate) {
  // Looked up once: without a session the look-up warns each time.
  static const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  *isPrivate = !folder.isEmpty();
  return *isPrivate ? folder : QDir::tempPath();
}

QString RuntimePath(const QString& name, const char* suffix, bool* isPrivate) {
  return RuntimeFolder(isPrivate) + '/' + name + '-' + QString::number(::getuid()) +
         QLatin1String(suffix);
}

}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), name_(name) {
  // flock rather than a lock file with a process id in it: the kernel drops the lock when
  // its holder dies, so no stale lock is ever guessed at, and nothing is synced to disk on
  // the start path. The file itself stays; removing it could let two copies lock two
  // different files of the same name.
  bool isPrivate = false;
  const QByteArray path = QFile::encodeName(RuntimePath(name, ".lock", &isPrivate));
  lockFile_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFile_ >= 0 && ::flock(lockFile_, LOCK_EX | LOCK_NB) == 0) {
    first_ = true;
  } else {
    // A lock that cannot be taken for another reason than its holder (no writable runtime
    // folder) proves nothing about other copies; starting is better than refusing to.
    first_ = !(lockFile_ >= 0 && errno == EWOULDBLOCK);
    if (lockFile_ >= 0) ::close(lockFile_);
    lockFile_ = -1;
  }
  if (first_) Listen();
}

SingleInstance::~SingleInstance() {
  if (server_ != nullptr) server_->close();
  if (lockFile_ >= 0) ::close(lockFile_);
}

void SingleInstance::Listen() {
  bool isPrivate = false;
  const QString socketPath = RuntimePath(name_, ".socket", &isPrivate);
  server_ = new QLocalServer(this);
  // In a shared folder the socket itself must be closed to others; that costs a few
  // milliseconds, which the private runtime folder spares.
  if (!isPrivate) server_->setSocketOptions(QLocalServer::UserAccessOption);
  // We hold the lock, so a socket file that is there was left by a copy that died.
  QLocalServer::removeServer(socketPath);
  if (!server_->listen(socketPath)) {
    qWarning("Almaquin: cannot listen on %s: %s", qPrintable(socketPath),
             qPrintable(server_->errorString()));
    return;
  }
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::AnswerRequests);
}

void SingleInstance::AnswerRequests() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A client that connects and says nothing is dropped.
    QTimer::singleShot(kAnswerWaitMs, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) return;
      const bool raise = socket->readLine() == kRaiseRequest;
      if (raise) {
        socket->write(kRaiseAnswer);
        socket->flush();
      }
      socket->disconnectFromServer();
      if (raise) emit RaiseRequested();
    });
  }
}

bool SingleInstance::AskFirstCopyToRaise() {
  if (first_) return false;
  bool isPrivate = false;
  const QString socketPath = RuntimePath(name_, ".socket", &isPrivate);
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (socket.waitForConnected(kAnswerWaitMs)) {
      socket.write(kRaiseRequest);
      if (!socket.waitForBytesWritten(kAnswerWaitMs)) return false;
      while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kAnswerWaitMs)) return false;
      }
      return socket.readLine() == kRaiseAnswer;
    }
    if (waited.elapsed() >= kFirstCopyStartMs) return false;
    QThread::msleep(kConnectRetryMs);
  }
}

void BringToFront(QWidget* window) {
  if (window == nullptr) return;
  // A window not shown yet is still in its start-up checks, whose message box is the one
  // to come forward: showing the window would run those checks a second time.
  if (!window->isHidden()) {
    if (window->isMinimized()) {
      // Back to the state it had before it was minimised (maximised stays maximised).
      window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    window->show();
    window->raise();
    window->activateWindow();
  }
  if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != window) {
    modal->raise();
    modal->activateWindow();
  }
}
