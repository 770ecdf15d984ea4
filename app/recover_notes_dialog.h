// Tools > "Recover Notes...": the texts that left the selected year's notes other than by
// the user's own save (from the notes journal) and those of the kept versions that are no
// longer in the notes, newest first; the one chosen is put back into its day as a save of
// the user's. Esc closes it.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "notes_journal.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TRecoverDlg : public QDialog {
  Q_OBJECT
 public:
  // `putBack` saves the text into its day of `year` and returns true when it was saved.
  TRecoverDlg(QWidget* owner, int year,
              std::function<bool(int slot, const std::string& text)> putBack);

  QLabel* ListLabel;
  QListWidget* NotesList;
  QLabel* TextLabel;
  QPlainTextEdit* NoteText;
  QLabel* ProblemLabel;
  QPushButton* PutBackBtn;
  QPushButton* CloseBtn;

  // Lists again, against the notes as they stand.
  void Fill();

 private:
  void ShowChosen();
  void PutBackClick();

  int year_;
  std::function<bool(int, const std::string&)> putBack_;
  std::vector<RecoverableNote> notes_;
};
