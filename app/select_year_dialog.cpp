/*
 * Builds the fixed-layout year dialog, centres it each time it is shown, and on Ok writes an
 * accepted year into the caller's int through the stored reference. An entry that is not a
 * calendar year leaves that int as it was.
 */
#include "select_year_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls.h"
#include "date_steps.h"
#include "main_form.h"

TSyDlg::TSyDlg(QWidget* owner, int& year) : QDialog(owner), year_(year) {
  SetUpDialogFrame(this, QStringLiteral("SyDlg"), QStringLiteral("Select year"), 273, 109);
  SetHelpContext(this, MainHelpContext);

  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Bevel1->setGeometry(8, 8, 169, 89);

  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(24, 24, 81, 21);
  Edit1->setAccessibleName(QStringLiteral("Year"));

  Label1 = new QLabel(QStringLiteral("Valid range is between 1583\nand 9999"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(24, 56);
  Label1->adjustSize();
  // The accessible description reuses the label's text with its line break turned into a space, so
  // a screen reader hears one sentence.
  Edit1->setAccessibleDescription(Label1->text().replace(QLatin1Char('\n'), QLatin1Char(' ')));

  OKBtn = new QPushButton(QStringLiteral("Ok"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setGeometry(188, 8, 75, 21);
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, &TSyDlg::OKBtnClick);

  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setGeometry(188, 38, 75, 21);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  setTabOrder(Edit1, OKBtn);
  setTabOrder(OKBtn, CancelBtn);
  Edit1->setFocus();
}

void TSyDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CenterOnScreen(this);
}

void TSyDlg::OKBtnClick() {
  bool whole = false;
  int entry = Edit1->text().trimmed().toInt(&whole);
  // Anything that does not parse as a whole number is checked as 0.
  if (!whole) entry = 0;
  if (IsCalendarYear(entry)) {
    year_ = entry;
  } else {
    // A rejected entry is replaced in the edit by the year the caller passed in.
    Edit1->setText(QString::number(year_));
  }
  // Both branches accept. A rejected entry closes the dialog with year_ unchanged, just as an
  // accepted one closes it with the new year.
  accept();
}
