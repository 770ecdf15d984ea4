#include "single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <cstring>

namespace {

// The socket is a plain one of the system rather than the toolkit's network module: that
// module and the libraries it brings would be loaded at every start for two short lines.
constexpr char kRaiseRequest[] = "raise\n";
constexpr char kRaiseAnswer[] = "ok\n";
// A first copy that holds the lock but is not listening yet is still starting; it is
// given this long before the later copy gives up.
constexpr int kFirstCopyStartMs = 10000;
constexpr int kConnectRetryMs = 50;
// The first copy answers from its event loop, which a busy machine may keep from running
// for seconds while that copy makes its window; a copy that is slow is not a hung one.
constexpr int kAnswerWaitMs = 10000;
constexpr qsizetype kLongestLine = 64;

// The runtime folder is private to the user (mode 0700), so no other user can hold our
// lock or listen under our socket's name. Looked up once for each holder: without a
// session the look-up warns each time.
QString RuntimeFolder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return folder.isEmpty() ? QDir::tempPath() : folder;
}

// False when the path does not fit a socket address.
bool SocketAddressOf(const QByteArray& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.size() >= static_cast<qsizetype>(sizeof address->sun_path)) return false;
  std::memcpy(address->sun_path, path.constData(), path.size());
  return true;
}

// Waits until the socket is ready for the given events or the time is up.
bool WaitFor(int socket, short events, const QElapsedTimer& since, int limitMs) {
  for (;;) {
    const int left = limitMs - static_cast<int>(since.elapsed());
    if (left <= 0) return false;
    pollfd entry{socket, events, 0};
    const int ready = ::poll(&entry, 1, left);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// In a later copy: one request on a connected socket; true when the first copy answered.
bool SendRaiseRequest(int socket) {
  QElapsedTimer waited;
  waited.start();
  const qsizetype length = sizeof kRaiseRequest - 1;
  for (qsizetype sent = 0; sent < length;) {
    if (!WaitFor(socket, POLLOUT, waited, kAnswerWaitMs)) return false;
    const ssize_t n = ::send(socket, kRaiseRequest + sent, length - sent, MSG_NOSIGNAL);
    if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
    if (n > 0) sent += n;
  }
  QByteArray answer;
  while (!answer.endsWith('\n') && answer.size() < kLongestLine) {
    if (!WaitFor(socket, POLLIN, waited, kAnswerWaitMs)) return false;
    char buffer[16];
    const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
    if (n == 0) return false;
    if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
    if (n > 0) answer.append(buffer, n);
  }
  return answer == kRaiseAnswer;
}

}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent) {
  // flock rather than a lock file with a process id in it: the kernel drops the lock when
  // its holder dies, so no stale lock is ever guessed at, and nothing is synced to disk on
  // the start path. The file itself stays; removing it could let two copies lock two
  // different files of the same name.
  const QString stem = RuntimeFolder() + '/' + name + '-' + QString::number(::getuid());
  socketPath_ = QFile::encodeName(stem + QLatin1String(".socket"));
  const QByteArray path = QFile::encodeName(stem + QLatin1String(".lock"));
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
  if (listenSocket_ >= 0) {
    // Still under the lock: no later copy can have put its own socket there.
    ::unlink(socketPath_.constData());
    ::close(listenSocket_);
  }
  if (lockFile_ >= 0) ::close(lockFile_);
}

void SingleInstance::Listen() {
  sockaddr_un address{};
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // The socket file takes its mode from the socket: in a shared folder only this user
  // may connect.
  const bool ready = listener >= 0 && SocketAddressOf(socketPath_, &address) &&
                     ::fchmod(listener, S_IRUSR | S_IWUSR) == 0;
  // We hold the lock, so a socket file that is there was left by a copy that died.
  if (ready) ::unlink(socketPath_.constData());
  if (!ready || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 8) != 0) {
    qWarning("Almaquin: cannot listen on %s: %s", socketPath_.constData(), std::strerror(errno));
    if (listener >= 0) ::close(listener);
    return;
  }
  listenSocket_ = listener;
  auto* notifier = new QSocketNotifier(listener, QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, &SingleInstance::AcceptRequests);
}

void SingleInstance::AcceptRequests() {
  for (;;) {
    const int client = ::accept4(listenSocket_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0) return;  // none left (or the system refused one)
    auto* notifier = new QSocketNotifier(client, QSocketNotifier::Read, this);
    // Closes the client with the notifier, whichever way the exchange ends.
    connect(notifier, &QObject::destroyed, [client] { ::close(client); });
    connect(notifier, &QSocketNotifier::activated, this,
            [this, client, notifier] { ReadRequest(client, notifier); });
    // A client that connects and says nothing is dropped.
    QTimer::singleShot(kAnswerWaitMs, notifier, [notifier] { notifier->deleteLater(); });
  }
}

void SingleInstance::ReadRequest(int client, QSocketNotifier* notifier) {
  QByteArray line = notifier->property("Received").toByteArray();
  char buffer[16];
  const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n > 0) line.append(buffer, n);
  if (n > 0 && !line.contains('\n') && line.size() < kLongestLine) {
    notifier->setProperty("Received", line);
    return;
  }
  notifier->setEnabled(false);
  notifier->deleteLater();
  if (line != kRaiseRequest) return;
  ::send(client, kRaiseAnswer, sizeof kRaiseAnswer - 1, MSG_NOSIGNAL);
  emit RaiseRequested();
}

bool SingleInstance::AskFirstCopyToRaise() {
  if (first_) return false;
  sockaddr_un address{};
  if (!SocketAddressOf(socketPath_, &address)) return false;
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return false;
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      const bool answered = SendRaiseRequest(socket);
      ::close(socket);
      return answered;
    }
    ::close(socket);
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
