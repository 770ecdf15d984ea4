// Finding a note from the main window: the find window and the day chosen in it.
#include <QLineEdit>

#include "engine.h"
#include "find_notes_dialog.h"
#include "main_form.h"

void TForm1::findnotesClick() {
  FindInNotes();
}

void TForm1::FindInNotes() {
  if (findDlg_ == nullptr) {
    findDlg_ = new TFindDlg(this);
    connect(findDlg_, &TFindDlg::DayChosen, this, &TForm1::SelectFoundDay);
  }
  findDlg_->show();
  findDlg_->raise();
  findDlg_->activateWindow();
  findDlg_->Edit1->setFocus(Qt::ShortcutFocusReason);
  findDlg_->Edit1->selectAll();
  // Notes saved since the last search count.
  findDlg_->Search();
}

void TForm1::SelectFoundDay(int day, int month, int year) {
  PlaySound(Settings.CalSnd);
  ChangeDate(day, month, year);
}
