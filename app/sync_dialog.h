// Tools > "Synchronise Notes...": the server, the user and the password, on or off, the
// calendar to use, "Sync now" and how the last sync ended. Writes Sync.ini and the
// password (to the desktop's secret store); the Options dialog is not involved.
#pragma once

#include <QDialog>
#include <QUrl>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SyncController;

class TSyncDlg : public QDialog {
  Q_OBJECT
 public:
  TSyncDlg(QWidget* owner, SyncController* controller);

  QLineEdit *UrlEdit, *UserEdit, *PasswordEdit;
  QCheckBox* EnabledCheck;
  QPushButton* FindBtn;
  QComboBox* CalendarBox;
  QLabel *StoreLabel, *LastLabel;
  QPushButton *SyncBtn, *OKBtn, *CancelBtn;

  // Writes Sync.ini and the password; false (with a message shown) when the settings
  // cannot be kept as they are.
  bool Apply();

 private:
  void FindCalendars();
  void ShowLast();
  QString ConfirmedPlainHttpHost(const QUrl& url);

  SyncController* controller_;
  bool noSecretStore_ = false;
  QString plainHttpHost_;
};
