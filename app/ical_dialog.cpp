/*
 * Builds the iCalendar export dialog with fixed geometry. It has a spin box each for the first and
 * last year, both bounded by the calendar's years. Three content check boxes start checked, and
 * there are OK and Cancel buttons. The caller runs the dialog and then reads FromYear, ToYear and
 * Content from the widgets. The tab order runs from the years to the check boxes to the buttons,
 * and focus starts on FromEdit.
 */
#include "ical_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

#include "controls.h"
#include "main_form.h"

namespace {

// With firstYear 2024, the To box starts at 2024 + 10 - 1 = 2033, or at LastCalendarYear if that
// comes first.
constexpr int YearsOffered = 10;

QSpinBox* YearEdit(QWidget* parent, const char* name, QRect geometry, int year) {
  auto* edit = new QSpinBox(parent);
  edit->setObjectName(QLatin1String(name));
  // The range is set before the value, because QSpinBox's default 0..99 range would otherwise
  // clamp the year.
  edit->setRange(FirstCalendarYear, LastCalendarYear);
  edit->setValue(year);
  edit->setGeometry(geometry);
  return edit;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& caption, int y) {
  auto* check = new QCheckBox(caption, parent);
  check->setObjectName(QLatin1String(name));
  // Every part of the export is chosen by default.
  check->setChecked(true);
  check->setGeometry(16, y, 160, 18);
  return check;
}

}  // namespace

TIcsDlg::TIcsDlg(QWidget* owner, int firstYear) : QDialog(owner) {
  SetUpDialogFrame(this, QStringLiteral("IcsDlg"), QStringLiteral("Export iCalendar"), 273, 141);
  SetHelpContext(this, ICalendarHelpContext);
  // Clamping keeps the starting year inside the spin boxes' range, so the box shows the year that
  // was given.
  firstYear = std::clamp(firstYear, FirstCalendarYear, LastCalendarYear);

  FromLabel = new QLabel(QStringLiteral("&From year:"), this);
  FromLabel->setGeometry(16, 14, 70, 21);
  FromEdit = YearEdit(this, "FromEdit", {90, 14, 81, 21}, firstYear);
  // The buddy lets Alt+F put focus in the From box; Alt+T does the same for the To box.
  FromLabel->setBuddy(FromEdit);
  ToLabel = new QLabel(QStringLiteral("&To year:"), this);
  ToLabel->setGeometry(16, 42, 70, 21);
  ToEdit = YearEdit(this, "ToEdit", {90, 42, 81, 21},
                    std::min(firstYear + YearsOffered - 1, LastCalendarYear));
  ToLabel->setBuddy(ToEdit);

  DaysCheck = Check(this, "DaysCheck", QStringLiteral("&Recurring days"), 72);
  MoonCheck = Check(this, "MoonCheck", QStringLiteral("&Moon phases"), 94);
  NotesCheck = Check(this, "NotesCheck", QStringLiteral("&Notes"), 116);

  OKBtn = new QPushButton(QStringLiteral("Ok"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setGeometry(188, 8, 75, 21);
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setGeometry(188, 38, 75, 21);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  setTabOrder(FromEdit, ToEdit);
  setTabOrder(ToEdit, DaysCheck);
  setTabOrder(DaysCheck, MoonCheck);
  setTabOrder(MoonCheck, NotesCheck);
  setTabOrder(NotesCheck, OKBtn);
  setTabOrder(OKBtn, CancelBtn);
  FromEdit->setFocus();
}

int TIcsDlg::FromYear() const {
  return FromEdit->value();
}

int TIcsDlg::ToYear() const {
  return ToEdit->value();
}

ExportContent TIcsDlg::Content() const {
  return {DaysCheck->isChecked(), MoonCheck->isChecked(), NotesCheck->isChecked()};
}

void TIcsDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The dialog is centred after the base handler, each time it is shown.
  CenterOnScreen(this);
}
