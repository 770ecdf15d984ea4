#include "single_instance.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidget>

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
QString RuntimePath(const QString& name, const char* suffix) {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return folder + '/' + name + '-' + QString::number(::getuid()) + QLatin1String(suffix);
}

}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), name_(name), lock_(std::make_unique<QLockFile>(RuntimePath(name, ".lock"))) {
  // The lock of a copy that has ended without unlocking is stale by its dead process id,
  // never by age: a copy may run for weeks.
  lock_->setStaleLockTime(0);
  if (lock_->tryLock(0)) {
    first_ = true;
    Listen();
  } else {
    // A lock that cannot be made at all (no writable runtime folder) proves nothing about
    // other copies; starting is better than refusing to start.
    first_ = lock_->error() != QLockFile::LockFailedError;
  }
}

SingleInstance::~SingleInstance() {
  if (server_ != nullptr) server_->close();
}

void SingleInstance::Listen() {
  const QString socketPath = RuntimePath(name_, ".socket");
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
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
  const QString socketPath = RuntimePath(name_, ".socket");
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
  if (window->isMinimized()) {
    // Back to the state it had before it was minimised (maximised stays maximised).
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  }
  window->show();
  window->raise();
  window->activateWindow();
  if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != window) {
    modal->raise();
    modal->activateWindow();
  }
}
