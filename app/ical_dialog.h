// The dialog of the iCalendar export: the span of years and what the file holds.
#pragma once

#include <QDialog>

#include "day_events.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

class TIcsDlg : public QDialog {
  Q_OBJECT
 public:
  // Offers firstYear and the nine years after it (as far as the calendar goes).
  TIcsDlg(QWidget* owner, int firstYear);

  QLabel *FromLabel, *ToLabel;
  QSpinBox *FromEdit, *ToEdit;
  QCheckBox *DaysCheck, *MoonCheck, *NotesCheck;
  QPushButton *OKBtn, *CancelBtn;

  int FromYear() const;
  int ToYear() const;
  ExportContent Content() const;

 protected:
  void showEvent(QShowEvent* event) override;
};
