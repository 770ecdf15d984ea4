// The editor of one moveable recurrence: which weekday of which month, whether it is a
// holiday, and its names, one per line.
#pragma once

#include <QDialog>

#include "year_tables.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TForm2 : public QDialog {
  Q_OBJECT
 public:
  // values holds list positions (Ordinal 0..4, Weekday 0..6, Month 0..11), Holiday 0 or 1
  // and the comma text of the names. The editor shows them when it is created and writes
  // the shown ones back whenever it closes, with Ok or Cancel alike: the caller keeps
  // them only for Ok. values must outlive the editor.
  explicit TForm2(MRec& values, QWidget* parent = nullptr);

  // Controls, by the names the code knows them by (also their object names). GroupBox10 holds the
  // day: ComboBox1 the ordinal, ComboBox2 the weekday, ComboBox3 the month (Label10 "of"
  // between them); Memo2 the names, one per line, under Label11; CheckBox2 the holiday
  // flag. Button1 "Ok" and Button2 "Cancel" close the editor.
  QGroupBox* GroupBox10;
  QComboBox *ComboBox1, *ComboBox2, *ComboBox3;
  QLabel *Label10, *Label11;
  QPlainTextEdit* Memo2;
  QCheckBox* CheckBox2;
  QPushButton *Button1, *Button2;

  void FormCreate();
  void FormClose();

  void done(int result) override;
  void setVisible(bool visible) override;

 private:
  MRec& values_;
};
