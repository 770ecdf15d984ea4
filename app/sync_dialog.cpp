/*
 * Builds the sync settings dialog with fixed geometry, fills it from Sync.ini and the back end's
 * stored password, and writes both back in Apply, which Ok and Sync now each run first. The
 * controller is read for the status line and told to reconfigure or sync, and its StatusChanged
 * keeps the last-sync line current while the dialog is open. Finding calendars runs on a worker
 * thread and fills the combo box, whose first entry stands for the default calendar and is never
 * removed.
 */
#include "sync_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include "config_file.h"
#include "controls.h"
#include "file_io.h"
#include "main_form.h"
#include "plain_http.h"
#include "sync_back_end.h"
#include "sync_controller.h"
#include "sync_settings.h"

namespace {

// Places a caption to the left of a field at the same height; the buddy lets the "&" shortcut in
// the caption move focus to that field.
QLabel* Caption(QWidget* parent, const QString& text, int y, QWidget* buddy) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(12, y, 80, 21);
  label->setBuddy(buddy);
  return label;
}

// Every field shares one column and width, from 96 to 356, so captions and fields line up row by
// row.
QLineEdit* Edit(QWidget* parent, const char* name, int y) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setGeometry(96, y, 260, 21);
  return edit;
}

}  // namespace

TSyncDlg::TSyncDlg(QWidget* owner, SyncController* controller)
    : QDialog(owner), controller_(controller) {
  SetUpDialogFrame(this, QStringLiteral("SyncDlg"), QStringLiteral("Synchronise Notes"), 460, 264);
  SetHelpContext(this, MainHelpContext);

  UrlEdit = Edit(this, "UrlEdit", 12);
  UrlEdit->setPlaceholderText(QStringLiteral("https://server/ (or the calendar's address)"));
  Caption(this, QStringLiteral("&Address:"), 12, UrlEdit);
  UserEdit = Edit(this, "UserEdit", 40);
  Caption(this, QStringLiteral("&User name:"), 40, UserEdit);
  PasswordEdit = Edit(this, "PasswordEdit", 68);
  PasswordEdit->setEchoMode(QLineEdit::Password);
  Caption(this, QStringLiteral("&Password:"), 68, PasswordEdit);

  FindBtn = new QPushButton(QStringLiteral("&Find calendars"), this);
  FindBtn->setObjectName(QStringLiteral("FindBtn"));
  FindBtn->setGeometry(96, 96, 100, 23);
  CalendarBox = new QComboBox(this);
  CalendarBox->setObjectName(QStringLiteral("CalendarBox"));
  CalendarBox->setGeometry(96, 124, 260, 23);
  CalendarBox->addItem(QStringLiteral("\"Almaquin notes\" (found or made)"));
  CalendarBox->setAccessibleName(QStringLiteral("Calendar"));
  Caption(this, QStringLiteral("&Calendar:"), 125, CalendarBox);

  EnabledCheck = new QCheckBox(QStringLiteral("&Synchronise the notes with this server"), this);
  EnabledCheck->setObjectName(QStringLiteral("EnabledCheck"));
  EnabledCheck->setGeometry(12, 156, 344, 18);

  StoreLabel = new QLabel(this);
  StoreLabel->setObjectName(QStringLiteral("StoreLabel"));
  StoreLabel->setGeometry(12, 180, 436, 32);
  StoreLabel->setWordWrap(true);
  LastLabel = new QLabel(this);
  LastLabel->setObjectName(QStringLiteral("LastLabel"));
  LastLabel->setGeometry(12, 216, 436, 40);
  LastLabel->setWordWrap(true);

  OKBtn = new QPushButton(QStringLiteral("Ok"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setGeometry(372, 12, 75, 23);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setGeometry(372, 42, 75, 23);
  SyncBtn = new QPushButton(QStringLiteral("Sync &now"), this);
  SyncBtn->setObjectName(QStringLiteral("SyncBtn"));
  SyncBtn->setGeometry(372, 96, 75, 23);

  connect(OKBtn, &QPushButton::clicked, this, [this] {
    if (Apply()) accept();
  });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(SyncBtn, &QPushButton::clicked, this, [this] {
    if (!Apply()) return;
    controller_->SyncNow();
    ShowLast();
  });
  connect(FindBtn, &QPushButton::clicked, this, &TSyncDlg::FindCalendars);
  connect(controller_, &SyncController::StatusChanged, this, &TSyncDlg::ShowLast);

  // A read failure leaves the fields at the defaults of SyncSettings.
  SyncSettings settings;
  try {
    settings = ReadSyncSettings(ExeDir);
  } catch (const FileError& error) {
    LastLabel->setText(QString::fromUtf8(error.what()));
  }
  UrlEdit->setText(QString::fromStdString(settings.Url));
  UserEdit->setText(QString::fromStdString(settings.User));
  EnabledCheck->setChecked(settings.Enabled);
  plainHttpHost_ = QString::fromStdString(settings.PlainHttpHost);
  SyncBackEnd* backEnd = LoadSyncBackEnd();
  if (!settings.User.empty() && backEnd != nullptr) {
    backEnd->SetFolder(ExeDir);
    const StoredPassword stored = backEnd->ReadStoredPassword(
        UserEdit->text(), QString::fromStdString(NormalisedUrl(settings.Url)));
    if (stored.Password) PasswordEdit->setText(*stored.Password);
    noSecretStore_ = stored.NoSecretStore;
  }
  StoreLabel->setText(
      noSecretStore_
          ? QStringLiteral("This desktop has no secret store: the password is asked for once "
                           "per session and kept in memory only.")
          : QStringLiteral("The password is kept in the desktop's secret store, never in a "
                           "file."));
  ShowLast();
  UrlEdit->setFocus();
}

void TSyncDlg::ShowLast() {
  QString text = controller_->StatusText();
  // For example, "Last sync: <short local date and time>. Synced". With no valid sync time only
  // the status shows, and Sync now is greyed while a sync runs.
  if (controller_->LastSyncTime().isValid())
    text = QStringLiteral("Last sync: %1. %2")
               .arg(QLocale().toString(controller_->LastSyncTime(), QLocale::ShortFormat), text);
  LastLabel->setText(text);
  SyncBtn->setEnabled(!controller_->Running());
}

// Returns the host to allow plain http for. The remembered host is kept when PlainHttpProblem
// finds nothing against it, any scheme other than http gets an empty string, and otherwise the
// URL's host is returned only if the user answers Yes, with No as the default button.
QString TSyncDlg::ConfirmedPlainHttpHost(const QUrl& url) {
  if (PlainHttpProblem(url, plainHttpHost_).isEmpty()) return plainHttpHost_;
  if (url.scheme() != QLatin1String("http")) return {};
  const auto answer = QMessageBox::warning(
      this, QStringLiteral("Synchronise Notes"),
      QStringLiteral("%1 is reached by plain http: your notes and your password would cross "
                     "the network unencrypted. Allow plain http for this server?")
          .arg(url.host()),
      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  return answer == QMessageBox::Yes ? url.host() : QString();
}

bool TSyncDlg::Apply() {
  SyncSettings settings;
  settings.Url = UrlEdit->text().trimmed().toStdString();
  const int chosen = CalendarBox->currentIndex();
  // A calendar picked from the found list, at index 1 or later, replaces the typed address; index
  // 0 keeps the typed address.
  if (chosen > 0) settings.Url = CalendarBox->currentData().toUrl().toString().toStdString();
  settings.User = UserEdit->text().trimmed().toStdString();
  settings.Enabled = EnabledCheck->isChecked();
  const QUrl url(QString::fromStdString(NormalisedUrl(settings.Url)));
  // The plain-http question comes up only when sync is on and there is an address. A refusal
  // returns false, so the dialog stays open and nothing is written.
  if (settings.Enabled && !settings.Url.empty()) {
    const QString host = ConfirmedPlainHttpHost(url);
    if (!PlainHttpProblem(url, host).isEmpty()) {
      QMessageBox::warning(this, QStringLiteral("Synchronise Notes"), PlainHttpProblem(url, host));
      return false;
    }
    plainHttpHost_ = host;
  }
  // With sync off, the previously allowed host is written unchanged.
  settings.PlainHttpHost = plainHttpHost_.toStdString();
  try {
    WriteSyncSettings(ExeDir, settings);
  } catch (const FileError& error) {
    QMessageBox::critical(this, QStringLiteral("Error"), QString::fromUtf8(error.what()));
    return false;
  }
  SyncBackEnd* backEnd = LoadSyncBackEnd();
  if (!settings.User.empty() && !PasswordEdit->text().isEmpty() && backEnd != nullptr)
    noSecretStore_ =
        !backEnd->StorePassword(UserEdit->text(), url.toString(), PasswordEdit->text());
  // Reconfigure comes after the write, so the controller reads the new Sync.ini.
  controller_->Reconfigure();
  return true;
}

void TSyncDlg::FindCalendars() {
  ServerAccount account;
  account.Url = QUrl(QString::fromStdString(NormalisedUrl(UrlEdit->text().trimmed().toStdString())));
  account.User = UserEdit->text().trimmed();
  account.Password = PasswordEdit->text();
  // The plain-http question is asked before the search too. A refused host leaves the account's
  // host empty, while the remembered host is kept.
  account.PlainHttpHost = ConfirmedPlainHttpHost(account.Url);
  if (!account.PlainHttpHost.isEmpty()) plainHttpHost_ = account.PlainHttpHost;
  FindBtn->setEnabled(false);
  LastLabel->setText(QStringLiteral("Looking for calendars..."));
  // The results go through heap objects shared by the worker and the finished handler, which frees
  // them along with the thread.
  auto* found = new std::vector<CalendarChoice>;
  auto* problem = new QString;
  QThread* worker = QThread::create([account, found, problem] {
    std::string error;
    if (SyncBackEnd* backEnd = LoadSyncBackEnd(&error))
      *found = backEnd->FindCalendars(account, *problem);
    else
      *problem = QString::fromStdString(error);
  });
  connect(worker, &QThread::finished, this, [this, worker, found, problem] {
    worker->deleteLater();
    FindBtn->setEnabled(true);
    while (CalendarBox->count() > 1) CalendarBox->removeItem(1);
    for (const CalendarChoice& calendar : *found)
      CalendarBox->addItem(calendar.DisplayName.isEmpty() ? calendar.Url.path() : calendar.DisplayName,
                           calendar.Url);
    // The first found calendar is selected, so Apply uses its URL unless the user picks index 0
    // again.
    if (CalendarBox->count() > 1) CalendarBox->setCurrentIndex(1);
    LastLabel->setText(problem->isEmpty()
                           ? QStringLiteral("%1 calendar(s) found.").arg(found->size())
                           : *problem);
    delete found;
    delete problem;
  });
  worker->start();
}
