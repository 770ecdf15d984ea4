/*
 * Lists the texts of a year's notes file that no day note holds any more, and puts a chosen one
 * back into the calendar. Fill snapshots the current day texts, asks FindRecoverableNotes for what
 * is missing, and fills the list row by row in the same order as notes_, so a row number indexes
 * notes_ directly. Choosing a row shows its whole text in the read-only box and enables Put Back.
 * Put Back hands the slot and text to the owner's callback and, when that succeeds, calls Fill
 * again so the restored text drops out of the list.
 */
#include "recover_notes_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ansi_text.h"
#include "day_index.h"
#include "day_notes.h"
#include "file_io.h"
#include "form_support.h"
#include "main_form.h"
#include "names.h"
#include "screen_reader.h"

namespace {

// Turns a day-index slot into "day MonthName" through DateOfDayIndex, for the list's first column.
QString DayText(int slot) {
  int day = 0, month = 0;
  DateOfDayIndex(slot, day, month);
  return QStringLiteral("%1 %2").arg(day).arg(QLatin1String(MonthNames[month]));
}

// Only the first line goes into the list row; text with no lines gives an empty string.
QString FirstLineOf(const std::string& text) {
  const std::vector<std::string> lines = SplitLines(text);
  return lines.empty() ? QString() : TextOfBytes(lines.front());
}

}  // namespace

// The putBack callback does the actual restoring and save; its false result leaves the dialog
// unchanged.
TRecoverDlg::TRecoverDlg(QWidget* owner, int year,
                         std::function<bool(int slot, const std::string& text)> putBack)
    : QDialog(owner), year_(year), putBack_(std::move(putBack)) {
  setObjectName(QStringLiteral("RecoverDlg"));
  setWindowTitle(QStringLiteral("Recover Notes"));
  SetHelpContext(this, MainHelpContext);
  resize(560, 420);

  ListLabel = new QLabel(this);
  ListLabel->setObjectName(QStringLiteral("ListLabel"));
  NotesList = new QuietRowList<QListWidget>(this);
  NotesList->setObjectName(QStringLiteral("NotesList"));
  NotesList->setAccessibleName(QStringLiteral("Notes that can be put back"));
  NotesList->setAccessibleDescription(
      QStringLiteral("Newest first: the day, when the text left the notes, and why"));
  ListLabel->setBuddy(NotesList);

  TextLabel = new QLabel(QStringLiteral("&Text of the chosen note:"), this);
  TextLabel->setObjectName(QStringLiteral("TextLabel"));
  NoteText = new QPlainTextEdit(this);
  NoteText->setObjectName(QStringLiteral("NoteText"));
  NoteText->setReadOnly(true);
  NoteText->setTabChangesFocus(true);
  NoteText->setAccessibleName(QStringLiteral("Text of the chosen note"));
  TextLabel->setBuddy(NoteText);

  ProblemLabel = new QLabel(this);
  ProblemLabel->setObjectName(QStringLiteral("ProblemLabel"));
  ProblemLabel->setWordWrap(true);
  ProblemLabel->setVisible(false);

  PutBackBtn = new QPushButton(QStringLiteral("&Put Back"), this);
  PutBackBtn->setObjectName(QStringLiteral("PutBackBtn"));
  PutBackBtn->setAccessibleDescription(
      QStringLiteral("Adds the chosen text to its day's note and saves it"));
  CloseBtn = new QPushButton(QStringLiteral("Close"), this);
  CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
  connect(PutBackBtn, &QPushButton::clicked, this, &TRecoverDlg::PutBackClick);
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(NotesList, &QListWidget::currentRowChanged, this, &TRecoverDlg::ShowChosen);
  // Double-click or Enter on a row acts as Put Back; the placeholder row of an empty list is
  // refused by the bounds check in PutBackClick.
  connect(NotesList, &QListWidget::itemActivated, this, &TRecoverDlg::PutBackClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(PutBackBtn);
  buttons->addWidget(CloseBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ListLabel);
  layout->addWidget(NotesList, 3);
  layout->addWidget(TextLabel);
  layout->addWidget(NoteText, 2);
  layout->addWidget(ProblemLabel);
  layout->addLayout(buttons);

  setTabOrder(NotesList, NoteText);
  setTabOrder(NoteText, PutBackBtn);
  setTabOrder(PutBackBtn, CloseBtn);
  Fill();
  NotesList->setFocus();
}

void TRecoverDlg::Fill() {
  // Indexed 1 to 366 like DayNotes, slot 0 unused, so texts already back in the calendar are not
  // offered again.
  std::array<std::string, 367> now;
  for (int k = 1; k <= 366; ++k) now[k] = DayNotes[k].Text;
  RecoverableNotes found;
  try {
    found = FindRecoverableNotes(NotesFileName(year_), now);
  } catch (const FileError& error) {
    // A file error does not close the dialog: the list is left empty and the problem is shown in
    // its label.
    found.Problem = error.what();
  }
  notes_ = std::move(found.Notes);
  ListLabel->setText(QStringLiteral("&Notes of %1 that are no longer in the calendar:").arg(year_));
  // The list is filled whole before the text and the button follow it: a button disabled
  // for an instant while it has the focus would give the focus away.
  const QSignalBlocker quiet(NotesList);
  NotesList->clear();
  for (const RecoverableNote& note : notes_)
    NotesList->addItem(QStringLiteral("%1 \u2014 %2 \u2014 %3: %4")
                           .arg(DayText(note.Slot), TextOfBytes(JournalMomentText(note.When)),
                                TextOfBytes(note.Reason), FirstLineOf(note.Text)));
  if (notes_.empty())
    NotesList->addItem(QStringLiteral("(none: every note kept is in the calendar)"));
  ProblemLabel->setText(TextOfBytes(found.Problem));
  ProblemLabel->setVisible(!found.Problem.empty());
  // The blocker keeps currentRowChanged silent here, which is why ShowChosen is called by hand at
  // the end.
  NotesList->setCurrentRow(0);
  // With nothing left to put back, the focus goes to the list that says so, not on to Close.
  if (notes_.empty() && PutBackBtn->hasFocus()) NotesList->setFocus();
  ShowChosen();
}

void TRecoverDlg::ShowChosen() {
  const int row = NotesList->currentRow();
  // When notes_ is empty the list holds only the placeholder at row 0, which is out of range, so
  // the text box clears and the button is disabled.
  const bool chosen = row >= 0 && row < static_cast<int>(notes_.size());
  NoteText->setPlainText(chosen ? TextOfBytes(notes_[static_cast<std::size_t>(row)].Text)
                                : QString());
  PutBackBtn->setEnabled(chosen);
}

void TRecoverDlg::PutBackClick() {
  const int row = NotesList->currentRow();
  if (row < 0 || row >= static_cast<int>(notes_.size())) return;
  // Copied, not referenced, because Fill replaces notes_ before the note's slot is used again for
  // the announcement.
  const RecoverableNote note = notes_[static_cast<std::size_t>(row)];
  if (!putBack_(note.Slot, note.Text)) return;
  Fill();
  // The calendar moved to the day in the window behind; the focus stays here.
  int day = 0, month = 0;
  DateOfDayIndex(note.Slot, day, month);
  Announce(this, QStringLiteral("Put back into %1").arg(SpokenDate(day, month, year_)));
}
