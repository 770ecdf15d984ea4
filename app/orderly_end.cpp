#include "orderly_end.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "engine.h"
#include "file_io.h"

namespace {

// The signal handler may only write to a pipe; the event loop reads the other end.
int SignalPipe[2] = {-1, -1};
constexpr int EndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// While armed, the process is still inside main with the window alive, so an exit()
// from elsewhere (the platform's answer to a lost display) skips FormDestroy.
bool LastSaveArmed = false;
bool EndWithoutUser = false;
QtMessageHandler PreviousMessageHandler = nullptr;

void OnEndSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(SignalPipe[1], &byte, 1);
  errno = saved;
}

// Without a window to show a message in, a failure is told on standard error, and the
// notes that could not be saved go to a recovery file.
void LastSave() {
  if (!LastSaveArmed) return;
  LastSaveArmed = false;
  EndWithoutUser = true;
  // No event loop runs any more: the tries for a busy folder are the lock's own waits.
  constexpr int BusyTries = 15;
  for (int attempt = 1;; ++attempt) {
    try {
      SaveYearNotes(Selection.SelYear);
      return;
    } catch (const FileBusyError& error) {
      if (attempt < BusyTries) continue;
      KeepUnsavedNotes(Selection.SelYear, error.what());
      return;
    } catch (const FileError& error) {
      KeepUnsavedNotes(Selection.SelYear, error.what());
      return;
    }
  }
}

void OnFatalMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) LastSave();
  if (PreviousMessageHandler != nullptr) PreviousMessageHandler(type, context, message);
}

}  // namespace

OrderlyEnd::OrderlyEnd() {
  ::signal(SIGXFSZ, SIG_IGN);
  if (::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    notifier_ = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &OrderlyEnd::ReadSignals);
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : EndSignals) ::sigaction(signal, &action, nullptr);
  }
#if QT_CONFIG(sessionmanager)
  // The session is ending (logout, shutdown): the notes are written now, while the
  // display is still there to report a failure.
  connect(qApp, &QGuiApplication::commitDataRequest, this, &OrderlyEnd::Request,
          Qt::DirectConnection);
#endif
  LastSaveArmed = true;
  static const bool registered = std::atexit(LastSave) == 0;
  (void)registered;
  PreviousMessageHandler = qInstallMessageHandler(OnFatalMessage);
}

OrderlyEnd::~OrderlyEnd() {
  // The window is gone by now and has written the notes itself.
  LastSaveArmed = false;
  qInstallMessageHandler(PreviousMessageHandler);
  for (const int signal : EndSignals) ::signal(signal, SIG_DFL);
  delete notifier_;
  notifier_ = nullptr;
  for (int& fd : SignalPipe) {
    ::close(fd);
    fd = -1;
  }
}

void OrderlyEnd::ReadSignals() {
  char bytes[16];
  while (::read(SignalPipe[0], bytes, sizeof bytes) > 0) {
  }
  Request();
}

void OrderlyEnd::Request() {
  requested_ = true;
  EndWithoutUser = true;
  // Every running loop ends, modal ones too (an open dialog is cancelled); the main loop
  // then returns and the main window is destroyed as after its closing.
  QCoreApplication::exit(0);
}

bool EndingWithoutUser() { return EndWithoutUser; }

std::string KeepUnsavedNotes(int year, const std::string& error) {
  std::string text;
  try {
    const std::string kept = WriteRecoveryNotes(year);
    text = "The unsaved notes of " + std::to_string(year) + " are kept in \"" + kept +
           "\". Almaquin says where they are at its next start.";
  } catch (const FileError& recovery) {
    text = std::string(recovery.what()) + "\nThe unsaved notes of " + std::to_string(year) +
           " are lost.";
  }
  std::fprintf(stderr, "Almaquin: %s\n%s\n", error.c_str(), text.c_str());
  std::fflush(stderr);
  return text;
}
