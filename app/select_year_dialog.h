// The dialog that asks for a year to show.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TSyDlg : public QDialog {
  Q_OBJECT
 public:
  // Reads the shown year from year and writes the chosen one back into it.
  TSyDlg(QWidget* owner, int& year);

  QLineEdit* Edit1;
  QLabel* Label1;
  QFrame* Bevel1;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

  void OKBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  int& year_;
};
