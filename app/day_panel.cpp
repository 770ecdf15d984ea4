// The panels of the selected day, the note editor and the reminders of the coming week.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "ansi_text.h"
#include "colours.h"
#include "controls.h"
#include "engine.h"
#include "file_io.h"
#include "main_form.h"
#include "orderly_end.h"
#include "save_retry.h"
#include "screen_reader.h"
#include "sync_controller.h"

namespace {

const QColor DesignRed(255, 0, 0);
const QColor DesignBlue(0, 0, 255);
const QString NoteKeptInMemory = QStringLiteral(
    "\n\nThe note is kept in memory. Almaquin tries to save it again at the next save, at the "
    "change of year and when it ends.");

// The design's colour of a text, or its readable counterpart under a dark palette.
void SetTextColor(QWidget* control, const QColor& design) {
  QPalette palette = control->palette();
  palette.setColor(QPalette::Text, TextColour(QApplication::palette(control), design));
  control->setPalette(palette);
}

// The editor shows a note's CR LF line ends as its own line breaks.
QString EditorTextOf(const std::string& note) {
  QString text = TextOfBytes(note);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace

const std::array<QString, 8> ReminderHeadings = {
    QString(),
    QStringLiteral(u"\u2022 TOMORROW:"),
    QStringLiteral(u"\u2022 IN 2 DAYS' TIME:"),
    QStringLiteral(u"\u2022 IN 3 DAYS' TIME:"),
    QStringLiteral(u"\u2022 IN 4 DAYS' TIME:"),
    QStringLiteral(u"\u2022 IN 5 DAYS' TIME:"),
    QStringLiteral(u"\u2022 IN 6 DAYS' TIME:"),
    QStringLiteral(u"\u2022 IN A WEEK'S TIME:"),
};

void TForm1::RefreshDayPanels() {
  Image4->setPixmap(ImageList3[Selection.MoonPhaseTable[Selection.SelDay]]);

  QPixmap saving(ImageList5[Selection.DstActive].size());
  saving.setDevicePixelRatio(ImageList5[Selection.DstActive].devicePixelRatio());
  saving.fill(palette().color(QPalette::Button));
  {
    QPainter painter(&saving);
    painter.drawPixmap(0, 0, ImageList5[Selection.DstActive]);
  }
  Image3->setPixmap(saving);
  Panel3->setToolTip(Selection.DstActive == 1 ? QStringLiteral("Daylight Saving: On")
                                              : QStringLiteral("Daylight Saving: Off"));

  setWindowTitle(TextOfBytes(Selection.WindowCaption));
  // Times for 0° N 0° E would pass for the user's own; a place never set says so instead.
  if (PlaceUnset) {
    Label1->setText(QStringLiteral("Set your place:"));
    Label2->setText(QStringLiteral("Tools > Place and Holidays"));
  } else {
    Label1->setText(TextOfBytes(Selection.SunriseText));
    Label2->setText(TextOfBytes(Selection.SunsetText));
  }

  SetTextColor(Memo3, IsRedDay(Selection.SelIndex) ? DesignRed : QColor(Qt::black));
  QStringList names;
  for (const std::string& name : DayNameList(Selection.SelIndex)) names << TextOfBytes(name);
  Memo3->setPlainText(names.join(QLatin1Char('\n')));

  NoteClean = false;
  MarkNoteClean();
  ShowNoteText(DayNotes[Selection.SelIndex].Text);
  NoteClean = true;
  const bool waiting =
      pendingSave_ && pendingSave_->Year == Selection.SelYear &&
      std::find(pendingSave_->Days.begin(), pendingSave_->Days.end(),
                std::pair(Selection.SelMonth, Selection.SelDay)) != pendingSave_->Days.end();
  if (waiting) SetTextColor(Memo2, DesignBlue);  // not on disk yet
  // A year whose notes file could not be read keeps no notes: nothing typed would last.
  // The editor says so where the note would stand, greyed like a control that is off.
  const bool unreadable = Selection.SelYear != 0 && Selection.SelYear == UnreadableNotesYear;
  Memo2->setReadOnly(unreadable);
  QPalette palette = Memo2->palette();
  palette.setColor(QPalette::Base, unreadable ? palette.color(QPalette::Window)
                                              : QApplication::palette(Memo2).color(QPalette::Base));
  Memo2->setPalette(palette);
  const QString hint = unreadable ? QStringLiteral(
                                        "The notes of %1 cannot be edited: their file "
                                        "cannot be read.\n%2")
                                        .arg(Selection.SelYear)
                                        .arg(TextOfBytes(UnreadableNotesError))
                                  : QString();
  Memo2->setPlaceholderText(hint);
  Memo2->setToolTip(hint);
}

void TForm1::ShowNoteText(const std::string& text) {
  Memo2->setPlainText(EditorTextOf(text));
}

void TForm1::Memo2Change() {
  if (!NoteClean) return;
  NoteEditBase = DayNotes[Selection.SelIndex].Text;
  NoteClean = false;
  MarkNoteModified();
}

void TForm1::MarkNoteModified() {
  SpeedButton1->setVisible(true);
  SpeedButton2->setVisible(true);
  SetTextColor(Memo2, DesignBlue);
}

void TForm1::MarkNoteClean() {
  SpeedButton1->setVisible(false);
  SpeedButton2->setVisible(false);
  SetTextColor(Memo2, Qt::black);
}

void TForm1::SpeedButton1Click() {
  MarkNoteClean();
  // The sound says "saved": it is not played for a note that stays in memory only.
  const NoteSaveOutcome outcome = StoreNote();
  if (outcome == NoteSaveOutcome::Saved) PlaySound(Settings.NotesSnd);
  UpdateDisplay();
  PaintBox1->update();
  // From the keyboard the next key is for the grid again, not for the hidden button.
  PaintBox1->setFocus(Qt::OtherFocusReason);
  // The grid does not move: without a word the reader would not know the save happened.
  if (outcome == NoteSaveOutcome::Saved) Announce(this, QStringLiteral("Note saved"));
  if (outcome == NoteSaveOutcome::Waiting)
    Announce(this, QStringLiteral("The note waits to be saved: the notes folder is busy"));
}

void TForm1::SpeedButton2Click() {
  MarkNoteClean();
  ShowNoteText(DayNotes[Selection.SelIndex].Text);
  NoteClean = true;
  PaintBox1->setFocus(Qt::OtherFocusReason);
  Announce(this, QStringLiteral("Note changes discarded"));
}

void TForm1::Memo2DblClick() {
  RichEdit1->setFixedHeight(172);
}

TForm1::NoteSaveOutcome TForm1::StoreNote() {
  std::string text = TrimTrailingBlanks(BytesOfText(Memo2->LinesText()));
  // The day's note changed since the edit began (the sync brought another device's text,
  // another copy or program saved it): both texts stay, the one typed here first.
  const std::string& stored = DayNotes[Selection.SelIndex].Text;
  const bool changedMeanwhile = !stored.empty() && stored != NoteEditBase && stored != text &&
                                text.find(stored) == std::string::npos;
  if (changedMeanwhile)
    text = text.empty() ? stored : text + "\r\n" + NoteConflictMarker + "\r\n" + stored;
  NoteEditBase = text;
  DayNotes[Selection.SelIndex] = NoteStct{text.empty() ? 0 : 1, text};
  // A saved note is on disk before anything says it is saved: nothing that ends the
  // program afterwards can take it. A busy folder does not hold the window: the save waits
  // on a timer while the user goes on.
  NoteSaveOutcome outcome = NoteSaveOutcome::Saved;
  try {
    SaveYearNotes(Selection.SelYear);
  } catch (const FileBusyError&) {
    outcome = NoteSaveOutcome::Waiting;
    QueueNoteSave();
  } catch (const FileError& error) {
    outcome = NoteSaveOutcome::Failed;
    ShowError(TextOfBytes(error.what()) + NoteKeptInMemory);
  }
  // This save wrote the days that waited too; its own sound and word say so for them.
  if (outcome == NoteSaveOutcome::Saved && pendingSave_) EndPendingSave(std::nullopt, false);
  TellMergedNotes();
  if (changedMeanwhile && !EndingWithoutUser()) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Almaquin"),
                    QStringLiteral("The note of this day was changed elsewhere while it was "
                                   "being typed here. It now holds both texts, the one typed "
                                   "here first, below it the other after a marked line."),
                    QMessageBox::Ok, this);
    box.exec();
  }
  if (outcome == NoteSaveOutcome::Saved && Sync != nullptr)
    Sync->NoteSaved(Selection.SelYear, Selection.SelMonth, Selection.SelDay);
  const long daysAhead =
      DaysFromCivil(Selection.SelYear, Selection.SelMonth, Selection.SelDay) -
      DaysFromCivil(Selection.TodayYear, Selection.TodayMonth, Selection.TodayDay);
  if (daysAhead >= 1 && daysAhead <= 7) {
    UpdateUpcomingNote(Selection.SelDay, Selection.SelMonth, Selection.SelYear);
    ShowReminders();
  }
  return outcome;
}

void TForm1::QueueNoteSave() {
  if (pendingSave_ && pendingSave_->Year != Selection.SelYear) EndPendingSave(std::nullopt);
  if (!pendingSave_) pendingSave_ = PendingNoteSave{Selection.SelYear, {}, {}};
  pendingSave_->Days.emplace_back(Selection.SelMonth, Selection.SelDay);
  pendingSave_->Deadline = std::chrono::steady_clock::now() + SaveBusyPatience;
  if (saveRetryTimer_ == nullptr) {
    saveRetryTimer_ = new QTimer(this);
    // Each try waits at most FolderLockPatience for the lock: between the tries the window
    // handles clicks and keys well within a second.
    saveRetryTimer_->setInterval(100);
    connect(saveRetryTimer_, &QTimer::timeout, this, &TForm1::RetryPendingSave);
  }
  saveRetryTimer_->start();
  SetTextColor(Memo2, DesignBlue);  // not on disk yet
}

void TForm1::RetryPendingSave() {
  if (!pendingSave_) {
    saveRetryTimer_->stop();
    return;
  }
  // Between the tries of a change of year: the engine is in the middle of it.
  if (SaveRetryUnderWay()) return;
  // A change of year writes the year it leaves: the days that waited went with it.
  if (pendingSave_->Year != Selection.SelYear) {
    EndPendingSave(std::nullopt);
    return;
  }
  try {
    SaveYearNotes(pendingSave_->Year);
    EndPendingSave(std::nullopt);
  } catch (const FileBusyError& error) {
    if (std::chrono::steady_clock::now() >= pendingSave_->Deadline)
      EndPendingSave(TextOfBytes(error.what()));
  } catch (const FileError& error) {
    EndPendingSave(TextOfBytes(error.what()));
  }
}

void TForm1::EndPendingSave(const std::optional<QString>& error, bool tell) {
  // Taken before anything is shown: a message box runs the timer again.
  const PendingNoteSave ended = *pendingSave_;
  pendingSave_.reset();
  saveRetryTimer_->stop();
  if (error) {
    ShowError(*error + NoteKeptInMemory);
    return;
  }
  if (Sync != nullptr)
    for (const auto& [month, day] : ended.Days) Sync->NoteSaved(ended.Year, month, day);
  if (!tell) return;
  PlaySound(Settings.NotesSnd);
  // The merge with the file may have brought other days; the note being typed stays.
  if (NoteClean) {
    UpdateDisplay();
  } else {
    DrawMonth();
  }
  PaintBox1->update();
  Announce(this, QStringLiteral("Note saved"));
  TellMergedNotes();
}

void TForm1::ShowReminders() {
  RichEdit1->clear();
  QTextCursor cursor(RichEdit1->document());
  QTextCharFormat heading;
  heading.setForeground(TextColour(QApplication::palette(RichEdit1), DesignRed));
  heading.setFontUnderline(true);
  QTextCharFormat plain;
  plain.setForeground(TextColour(QApplication::palette(RichEdit1), Qt::black));
  plain.setFontUnderline(false);
  bool first = true;
  auto addLine = [&](const QString& line, const QTextCharFormat& format) {
    if (first)
      cursor.setBlockCharFormat(format);
    else
      cursor.insertBlock(QTextBlockFormat(), format);
    cursor.insertText(line, format);
    first = false;
  };
  bool listed = false;
  for (int i = 1; i <= 7; ++i) {
    if (UpcomingNotes[i].HasNote != 1) continue;
    addLine(ReminderHeadings[i], heading);
    for (const std::string& line : SplitLines(UpcomingNotes[i].Text))
      addLine(TextOfBytes(line), plain);
    listed = true;
  }
  if (listed) PlaySound(Settings.ToDoSnd);
}
