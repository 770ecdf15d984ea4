// One running copy per user: the first copy holds a name; a later copy asks it to come
// to the front and ends.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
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
  QString name_;
  bool first_ = false;
  QLocalServer* server_ = nullptr;
};

// Restores the window when minimised, raises and activates it, and brings its active
// modal dialog (when there is one) to the top.
void BringToFront(QWidget* window);
