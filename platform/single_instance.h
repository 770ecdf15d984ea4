// One running copy per user: the first copy holds a name; a later copy asks it to come
// to the front and ends.
//
// The first copy holds a lock on a file and listens on a local socket, both in the user's
// runtime folder and named after the given name and the user id. The lock decides which
// copy is first, so two copies started at the same moment cannot both win; the system
// drops the lock of a copy that dies. The first copy answers requests only while its
// event loop runs.
#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;
class QWidget;

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit SingleInstance(const QString& name, QObject* parent = nullptr);
  ~SingleInstance() override;

  // False when another copy already holds the name.
  bool IsFirst() const { return first_; }

  // In a later copy: asks the first copy to restore, raise and activate its window.
  // Returns false when no first copy answered.
  bool AskFirstCopyToRaise();

 signals:
  // In the first copy: a later copy asked for the window.
  void RaiseRequested();

 private:
  void Listen();
  void AcceptRequests();
  void ReadRequest(int client, QSocketNotifier* notifier);

  bool first_ = false;
  int lockFile_ = -1;      // open for as long as this copy holds the name
  int listenSocket_ = -1;  // the first copy's local socket
  QByteArray socketPath_;  // the first copy removes it when it ends
};

// Restores the window when minimised, raises and activates it, and brings its active
// modal dialog (when there is one) to the top.
void BringToFront(QWidget* window);
