/*
 * Repeats a save that throws FileBusyError until the deadline passes, pumping the event loop
 * between tries. A counter raised for the whole call tells other code that a retry is under way.
 */
#include "save_retry.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "file_io.h"

namespace {
int RetriesUnderWay = 0;
}  // namespace

bool SaveRetryUnderWay() {
  return RetriesUnderWay > 0;
}

void SaveRetryingWhileBusy(const std::function<void()>& save, BetweenTries between,
                           std::chrono::milliseconds patience) {
  ++RetriesUnderWay;
  // Lowers the counter on every way out: the return, the rethrow or any other exception.
  struct Done {
    ~Done() { --RetriesUnderWay; }
  } done;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    try {
      save();
      return;
    } catch (const FileBusyError&) {
      if (std::chrono::steady_clock::now() >= deadline) throw;
    }
    // Each try itself waits a moment for the lock (FolderLockPatience).
    QCoreApplication::processEvents(between == BetweenTries::UserInputToo
                                        ? QEventLoop::AllEvents
                                        : QEventLoop::ExcludeUserInputEvents);
  }
}
