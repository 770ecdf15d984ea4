// When the notes are synced from the window: at start, a few seconds after a save, every
// 15 minutes and on "Sync now". Each sync runs on a worker thread, so the window never
// waits for the network; its end comes back as a signal on the window's thread.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <set>

#include "sync_back_end.h"

class QThread;

class SyncController : public QObject {
  Q_OBJECT
 public:
  // Seconds after a save before the sync, so that a few saves in a row cost one sync.
  static constexpr int AfterSaveMs = 5000;
  static constexpr int EveryMs = 15 * 60 * 1000;

  explicit SyncController(QObject* parent = nullptr);
  ~SyncController() override;

  // Reads Sync.ini of ExeDir; a sync is started when it is set up and on.
  void Start();
  // After a save of that day: marks it waiting and syncs soon.
  void NoteSaved(int year, int month, int day);
  // Syncs now unless one is running (then once more right after it).
  void SyncNow();
  bool Enabled() const { return enabled_; }
  bool Running() const { return worker_ != nullptr; }
  // "Synced", "n changes waiting", "Offline", or the error with its reason.
  QString StatusText() const { return status_; }
  QDateTime LastSyncTime() const { return lastTime_; }
  // The settings or the password changed: read them again.
  void Reconfigure();

 signals:
  void StatusChanged(const QString& text);
  // A sync ended that changed notes here; conflicts lists the days that hold both texts.
  void NotesReceived(const std::set<int>& conflicts);
  // A sync needs a password that the session does not have.
  void PasswordNeeded();

 private:
  void Finished(const SyncOutcome& outcome);
  void ShowWaiting();

  bool enabled_ = false;
  bool again_ = false;
  QThread* worker_ = nullptr;
  QTimer afterSave_, every_;
  QString status_;
  QDateTime lastTime_;
};
