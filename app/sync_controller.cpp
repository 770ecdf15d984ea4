/*
 * Drives syncing from the window's thread: the two timers and direct calls all end in SyncNow,
 * which keeps at most one worker thread and folds requests made meanwhile into one rerun. The
 * worker writes into heap objects that the finished handler, back on the window's thread, reads
 * and frees. The status text is rebuilt from Sync.ini, the state file and the count of waiting
 * changes, and each new text goes out through StatusChanged.
 */
#include "sync_controller.h"

#include <QThread>
#include <ctime>

#include "config_file.h"
#include "file_io.h"
#include "sync_settings.h"
#include "sync_state.h"

namespace {

struct PasswordLookup {
  bool Needed = false;  // a user is set and no password is known
  QString Password;
};

// On the worker: the secret store may take a while to answer.
PasswordLookup LookUpPassword(SyncBackEnd& backEnd) {
  PasswordLookup lookup;
  const SyncSettings settings = ReadSyncSettings(ExeDir);
  // With no user set, the sync runs with an empty password rather than asking for one.
  if (settings.User.empty()) return lookup;
  const StoredPassword stored = backEnd.ReadStoredPassword(QString::fromStdString(settings.User),
                                                   QString::fromStdString(NormalisedUrl(settings.Url)));
  if (stored.Password)
    lookup.Password = *stored.Password;
  else
    lookup.Needed = true;
  return lookup;
}

}  // namespace

SyncController::SyncController(QObject* parent) : QObject(parent) {
  afterSave_.setSingleShot(true);
  afterSave_.setInterval(AfterSaveMs);
  every_.setInterval(EveryMs);
  connect(&afterSave_, &QTimer::timeout, this, &SyncController::SyncNow);
  connect(&every_, &QTimer::timeout, this, &SyncController::SyncNow);
}

// wait() blocks until the worker's lambda returns, so the thread object is never deleted while it
// runs.
SyncController::~SyncController() {
  // A sync in flight finishes its request and its state file; the window is gone already.
  if (worker_ != nullptr) {
    worker_->wait();
    delete worker_;
  }
}

void SyncController::Reconfigure() {
  try {
    enabled_ = ReadSyncSettings(ExeDir).Enabled && !ReadSyncSettings(ExeDir).Url.empty();
  } catch (const FileError& error) {
    enabled_ = false;
    status_ = QString::fromUtf8(error.what());
    emit StatusChanged(status_);
    return;
  }
  if (enabled_) {
    every_.start();
    try {
      const SyncState state = ReadSyncState(ExeDir);
      // A LastSync of 0 means no sync yet and leaves lastTime_ invalid; a state file that cannot
      // be read is ignored the same way.
      if (state.LastSync != 0) lastTime_ = QDateTime::fromSecsSinceEpoch(state.LastSync);
    } catch (const FileError&) {
    }
    ShowWaiting();
  } else {
    every_.stop();
    afterSave_.stop();
    status_.clear();
    emit StatusChanged(status_);
  }
}

void SyncController::Start() {
  Reconfigure();
  if (enabled_) SyncNow();
}

void SyncController::NoteSaved(int year, int month, int day) {
  if (!enabled_) return;
  try {
    MarkDayWaiting(ExeDir, DayKeyOf(year, month, day));
  } catch (const FileError&) {
    // The next sync compares every day with the last one: the change is found anyway.
  }
  // A running sync keeps its "Synchronising..." text.
  if (!Running()) ShowWaiting();
  // Restarting the single-shot timer means saves less than five seconds apart end in one sync,
  // five seconds after the last.
  afterSave_.start();
}

// When nothing waits, only an empty status or one ending in "waiting" becomes Synced, and an error
// message stays. For example, "2 changes waiting" with none left turns into Synced.
void SyncController::ShowWaiting() {
  int waiting = 0;
  try {
    waiting = CountWaitingChanges(ExeDir);
  } catch (const FileError&) {
  }
  if (waiting > 0)
    status_ = waiting == 1 ? QStringLiteral("1 change waiting")
                           : QStringLiteral("%1 changes waiting").arg(waiting);
  else if (status_.isEmpty() || status_.endsWith(QLatin1String("waiting")))
    status_ = QStringLiteral("Synced");
  emit StatusChanged(status_);
}

void SyncController::SyncNow() {
  if (!enabled_) return;
  if (worker_ != nullptr) {
    again_ = true;
    return;
  }
  status_ = QStringLiteral("Synchronising...");
  emit StatusChanged(status_);
  // These are allocated on the heap because both the worker and the finished handler outlive this
  // call; the handler deletes them.
  auto* outcome = new SyncOutcome;
  auto* needPassword = new bool(false);
  worker_ = QThread::create([outcome, needPassword] {
    std::string error;
    SyncBackEnd* backEnd = LoadSyncBackEnd(&error);
    if (backEnd == nullptr) {
      outcome->Message = QString::fromStdString(error);
      return;
    }
    backEnd->SetFolder(ExeDir);
    PasswordLookup password;
    try {
      password = LookUpPassword(*backEnd);
    } catch (const FileError& fault) {
      outcome->Message = QString::fromUtf8(fault.what());
      return;
    }
    if (password.Needed) {
      *needPassword = true;
      return;
    }
    *outcome = backEnd->SyncOnce(password.Password, std::time(nullptr));
  });
  connect(worker_, &QThread::finished, this, [this, outcome, needPassword] {
    worker_->deleteLater();
    worker_ = nullptr;
    const bool passwordNeeded = *needPassword;
    SyncOutcome result = std::move(*outcome);
    delete outcome;
    delete needPassword;
    // A missing password skips Finished, so lastTime_ keeps its value and a pending again_ waits
    // for the next SyncNow.
    if (passwordNeeded) {
      status_ = QStringLiteral("Password needed: Tools > Synchronise Notes");
      emit StatusChanged(status_);
      emit PasswordNeeded();
      return;
    }
    Finished(result);
    if (again_) {
      again_ = false;
      SyncNow();
    }
  });
  worker_->start();
}

void SyncController::Finished(const SyncOutcome& outcome) {
  // The time is stamped on success and on failure alike.
  lastTime_ = QDateTime::currentDateTime();
  if (outcome.Ok) {
    status_ = QStringLiteral("Synced");
    ShowWaiting();
    if (outcome.Report.Received > 0 || !outcome.Report.Conflicts.empty())
      emit NotesReceived(outcome.Report.Conflicts);
  } else {
    status_ = outcome.Offline ? QStringLiteral("Offline: changes wait") : outcome.Message;
    int waiting = 0;
    try {
      waiting = CountWaitingChanges(ExeDir);
    } catch (const FileError&) {
    }
    // When offline with days waiting, the count replaces the plain text: 1 gives "Offline: 1
    // change waiting", and 3 gives "Offline: 3 changes waiting".
    if (outcome.Offline && waiting > 0)
      status_ = QStringLiteral("Offline: %1 change%2 waiting").arg(waiting).arg(waiting == 1 ? "" : "s");
    emit StatusChanged(status_);
    // A sync that could not send some days may have taken in others.
    if (outcome.Report.Received > 0 || !outcome.Report.Conflicts.empty())
      emit NotesReceived(outcome.Report.Conflicts);
  }
}
