/*
 * Builds a fixed-size editor for one moveable recurrence and binds it to a caller-owned MRec. The
 * constructor lays out the lists, memo and check box, then calls FormCreate to copy the record
 * into them. When the dialog finishes, done runs FormClose before QDialog::done, so the record is
 * overwritten with the shown values before exec returns. The caller reads the result code to
 * decide whether to keep that record.
 */
#include "moveable_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "comma_text.h"
#include "dialog_support.h"
#include "form_support.h"

TForm2::TForm2(MRec& values, QWidget* parent) : QDialog(parent), values_(values) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Moveable Recurrences"));
  // A dialog frame without system menu or close box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFont(FormFont());
  // Every control below is placed at absolute pixel positions, so the size is fixed to keep them
  // in place.
  setFixedSize(390, 179);

  GroupBox10 = new QGroupBox(this);
  GroupBox10->setObjectName(QStringLiteral("GroupBox10"));
  GroupBox10->setGeometry(8, 4, 289, 167);
  ComboBox1 = PickList(GroupBox10, OrdinalItems, {12, 16, 60, 22});
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox2 = PickList(GroupBox10, WeekdayItems, {78, 16, 60, 22});
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  Label10 = new QLabel(QStringLiteral("of"), GroupBox10);
  Label10->setObjectName(QStringLiteral("Label10"));
  Label10->setGeometry(144, 19, 16, 16);
  ComboBox3 = PickList(GroupBox10, MonthItems, {162, 16, 60, 22});
  ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
  Label11 = new QLabel(QStringLiteral("Recurrences :"), GroupBox10);
  Label11->setObjectName(QStringLiteral("Label11"));
  Label11->setGeometry(12, 44, 120, 16);
  Memo2 = new QPlainTextEdit(GroupBox10);
  Memo2->setObjectName(QStringLiteral("Memo2"));
  Memo2->setGeometry(12, 61, 265, 74);
  Memo2->setTabChangesFocus(true);
  CheckBox2 = new QCheckBox(QStringLiteral("Holiday"), GroupBox10);
  CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
  CheckBox2->setGeometry(12, 141, 120, 18);
  SetRedText(CheckBox2);

  Button1 = new QPushButton(QStringLiteral("Ok"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(307, 10, 75, 25);
  Button2 = new QPushButton(QStringLiteral("Cancel"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->setGeometry(307, 42, 75, 25);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  // The lists show only their value: a screen reader is told what each one is for.
  ComboBox1->setAccessibleName(QStringLiteral("Week of the month"));
  ComboBox2->setAccessibleName(QStringLiteral("Weekday"));
  ComboBox3->setAccessibleName(QStringLiteral("Month"));
  Memo2->setAccessibleName(QStringLiteral("Recurrences, one a line"));

  // FormCreate must run after all controls exist, because it sets their indexes and text from
  // values_.
  FormCreate();
}

void TForm2::FormCreate() {
  // The stored positions are used directly as list indexes, so Ordinal 0 selects the first
  // OrdinalItems entry.
  ComboBox1->setCurrentIndex(values_.Ordinal);
  ComboBox2->setCurrentIndex(values_.Weekday);
  ComboBox3->setCurrentIndex(values_.Month);
  CheckBox2->setChecked(values_.Holiday != 0);
  // The names are kept as one comma text in the record and shown in the memo through
  // SetMemoCommaText.
  SetMemoCommaText(Memo2, values_.Name);
}

void TForm2::FormClose() {
  values_.Ordinal = ComboBox1->currentIndex();
  values_.Weekday = ComboBox2->currentIndex();
  values_.Month = ComboBox3->currentIndex();
  // The flag is stored as 0 or 1, not as a bool.
  values_.Holiday = CheckBox2->isChecked() ? 1 : 0;
  values_.Name = CommaTextOf(MemoLines(Memo2));
}

void TForm2::done(int result) {
  // This runs for accept and reject alike, so values_ holds the shown values before QDialog::done
  // ends exec.
  FormClose();
  QDialog::done(result);
}

void TForm2::setVisible(bool visible) {
  // The dialog is centred only when it goes from hidden to shown, so a repeated setVisible(true)
  // does not move it.
  if (visible && !isVisible()) CenterOnScreen(this);
  QDialog::setVisible(visible);
}
