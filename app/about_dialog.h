// The About box.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTabWidget;

class TADlg : public QDialog {
  Q_OBJECT
 public:
  explicit TADlg(QWidget* owner);

  QLabel* Image1;  // the side picture
  QPushButton* OKBtn;
  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  QLabel* Image2;  // the product logo
  QLabel* Label1;  // the version

 protected:
  void showEvent(QShowEvent* event) override;
};
