// The panels of the selected day, the note editor and the reminders.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QtTest>
#include <filesystem>

#include "aged_file.h"
#include "form_fixture.h"
#include "recover_notes_dialog.h"

// Lets std::vector<std::string>, the list of played sounds, be a QTest data column and be fetched
// with QFETCH.
Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

// The tests use this colour to tell a note on disk (black) from an edit not yet saved (blue) and a
// holiday (red).
QColor TextColor(const QWidget* control) {
  return control->palette().color(QPalette::Text);
}

// The reminder panel as lines, each marked with its look: "R_" red and underlined,
// "K " black and plain.
QStringList ReminderLines(const QTextEdit* edit) {
  QStringList lines;
  for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
    // An empty block has no fragment, so its own format stands for it; otherwise the first
    // fragment's format decides the whole line's look.
    QTextCharFormat format = block.charFormat();
    if (block.begin() != block.end()) format = block.begin().fragment().charFormat();
    const bool red = format.foreground().color() == QColor(255, 0, 0);
    const bool black = format.foreground().color() == QColor(Qt::black);
    // Example: a red, underlined heading gives "R_• TOMORROW:", a plain black note line gives "K
    // note 1", and anything else is marked "? ".
    const QString look = red && format.fontUnderline()      ? "R_"
                         : black && !format.fontUnderline() ? "K "
                                                            : "? ";
    lines << look + block.text();
  }
  // An empty editor still holds one empty block, so a single marked empty line means nothing is
  // shown.
  if (lines == QStringList{"K "} || lines == QStringList{"? "}) return {};  // an empty panel
  return lines;
}

// Another holder of the notes folder's lock (another open of the folder is another holder,
// even in this process), let go at the latest when the test ends, passed or failed.
class FolderLockHolder {
 public:
  // Opens the directory itself; a separate descriptor is a separate flock holder, so the form's
  // own lock attempts find the folder busy. LOCK_EX blocks until it has the lock, and a failure
  // aborts the whole run.
  explicit FolderLockHolder(const std::string& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY)) {
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) qFatal("cannot lock %s", folder.c_str());
  }
  ~FolderLockHolder() { Release(); }
  // Closing the descriptor drops the lock; setting fd_ to -1 makes the destructor's later call do
  // nothing after an explicit Release.
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

}  // namespace

// Tests of the selected day's panels against a real notes folder; fx is rebuilt for every test, so
// each starts with a fresh folder, form and sound player.
class DayPanelTest : public QObject {
  Q_OBJECT

  std::unique_ptr<FormFixture> fx;

  // Writes Almaquin.ini with the two sound names and any extra lines, CR LF, starts the form, then
  // forgets the sounds of start-up so a test sees only what it causes.
  TForm1& Start(QDate today, std::initializer_list<const char*> config = {}) {
    std::vector<const char*> lines = {"NotesSnd=notes.wav", "ToDoSnd=todo.wav"};
    lines.insert(lines.end(), config);
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    fx->folder.Write("Almaquin.ini", text);
    TForm1& form = fx->Start(today);
    fx->player.Played.clear();
    return form;
  }

  // How often the sound that says "saved" was played.
  int SavedSounds() const {
    // Counts only "notes.wav", the saved sound; the reminder sound is not included.
    return static_cast<int>(
        std::count(fx->player.Played.begin(), fx->player.Played.end(), "notes.wav"));
  }

  // Until a save that waits for a busy folder has ended, saved or failed.
  static void WaitForSave(const TForm1& form) {
    // WaitForMoreEvents blocks until the save's timer or another event arrives instead of
    // spinning, and the loop ends once the save has finished either way.
    while (form.NoteSavePending())
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }

  void Select(TForm1& form, QDate date) {
    // Moves the shared selection, then updates the form so its panels show that day.
    SelectDate(date.day(), date.month(), date.year());
    form.UpdateDisplay();
  }

 private slots:
  void init() { fx = std::make_unique<FormFixture>(); }
  void cleanup() { fx.reset(); }

  // A "[ddmm]" section with TAB-indented text lines is how a day's note is stored; "[1208]" is 12
  // August.
  void editSaveAndDiscard() {
    fx->folder.Write("Aq1999.dat", FormFixture::CrLf({"[1208]", "\tstored"}));
    TForm1& form = Start(QDate(1999, 8, 20));
    Select(form, QDate(1999, 8, 12));
    QCOMPARE(form.Memo2->toPlainText(), QStringLiteral("stored"));
    QVERIFY(form.NoteClean);
    QCOMPARE(TextColor(form.Memo2), QColor(Qt::black));

    // One keystroke marks the note dirty, shows the save and discard buttons and turns the text
    // blue.
    QTest::keyClicks(form.Memo2, "x");
    QVERIFY(!form.NoteClean);
    QVERIFY(form.SpeedButton1->isVisibleTo(&form));
    QVERIFY(form.SpeedButton2->isVisibleTo(&form));
    QCOMPARE(TextColor(form.Memo2), QColor(0, 0, 255));

    form.SpeedButton2->click();  // discard
    QCOMPARE(form.Memo2->toPlainText(), QStringLiteral("stored"));
    QVERIFY(form.NoteClean);
    QVERIFY(!form.SpeedButton1->isVisibleTo(&form));
    QVERIFY(!form.SpeedButton2->isVisibleTo(&form));
    QCOMPARE(TextColor(form.Memo2), QColor(Qt::black));
    QCOMPARE(DayNotes[DayIndexOf(12, 8)].Text, "stored");

    // Save a note of three lines, the middle one empty, on the 13th: the day gets its
    // underline in the grid, trailing blanks are not stored.
    Select(form, QDate(1999, 8, 13));
    const QImage before = form.MonthBitmap().toImage();
    // Example: "first\n\nthird  \n\n" is stored as "first\r\n\r\nthird", keeping the inner empty
    // line but dropping trailing blanks and trailing empty lines.
    form.Memo2->setPlainText(QStringLiteral("first\n\nthird  \n\n"));
    QVERIFY(!form.NoteClean);
    form.SpeedButton1->click();
    QCOMPARE(DayNotes[DayIndexOf(13, 8)].HasNote, 1);
    QCOMPARE(DayNotes[DayIndexOf(13, 8)].Text, "first\r\n\r\nthird");
    QVERIFY(form.NoteClean);
    QVERIFY(!form.SpeedButton1->isVisibleTo(&form));
    QCOMPARE(form.Memo2->toPlainText(), QStringLiteral("first\n\nthird"));
    QVERIFY(form.MonthBitmap().toImage() != before);
    // With today the 20th, the 13th is in the past, so only the saved sound plays and no reminder
    // sound.
    QCOMPARE(fx->player.Played, std::vector<std::string>{"notes.wav"});
  }

  void blankNoteRemovesTheNoteAndItsReminder() {
    fx->folder.Write("Aq1999.dat", FormFixture::CrLf({"[1208]", "\tsoon"}));
    TForm1& form = Start(QDate(1999, 8, 10));
    // With today the 10th, the note on the 12th is reminded as two days ahead.
    QCOMPARE(ReminderLines(form.RichEdit1),
             (QStringList{QString::fromUtf8("R_\u2022 IN 2 DAYS' TIME:"), "K soon"}));
    Select(form, QDate(1999, 8, 12));
    const QImage underlined = form.MonthBitmap().toImage();
    // Text of only blanks, tabs and line ends counts as no note: saving it clears the note, its
    // reminder and its underline.
    form.Memo2->setPlainText(QStringLiteral("  \n\t\n "));
    form.SpeedButton1->click();
    QCOMPARE(DayNotes[DayIndexOf(12, 8)].HasNote, 0);
    QCOMPARE(DayNotes[DayIndexOf(12, 8)].Text, "");
    QCOMPARE(ReminderLines(form.RichEdit1), QStringList());
    QVERIFY(form.MonthBitmap().toImage() != underlined);
    QCOMPARE(fx->player.Played, std::vector<std::string>{"notes.wav"});
  }

  void saveWritesTheNotesFileAtOnce() {
    TForm1& form = Start(QDate(1999, 8, 10));
    Select(form, QDate(1999, 8, 13));
    form.Memo2->setPlainText(QStringLiteral("dentist"));
    form.SpeedButton1->click();
    QCOMPARE(fx->folder.Read("Aq1999.dat"), FormFixture::CrLf({"[1308]", "\tdentist"}));
    // Removing the year's only note by saving it empty removes the file.
    form.Memo2->setPlainText(QStringLiteral(" \n"));
    form.SpeedButton1->click();
    // The file holds only notes, so the last one gone removes the file rather than leaving it
    // empty.
    QVERIFY(!std::filesystem::exists(fx->folder.File("Aq1999.dat")));
  }

  void aFailedSaveKeepsTheNoteAndTriesAgain() {
    TForm1& form = Start(QDate(1999, 8, 10));
    ModalWatcher watcher;
    // ExeDir is the notes folder the form writes to; pointing it at a missing subfolder makes the
    // writes fail.
    const std::string folder = ExeDir;
    // A failed check must not leave the end of the form facing a missing folder.
    const std::shared_ptr<void> restore(nullptr, [folder](void*) { ExeDir = folder; });
    auto save = [&](int day, const char* text) {
      Select(form, QDate(1999, 8, day));
      form.Memo2->setPlainText(QString::fromUtf8(text));
      form.SpeedButton1->click();
    };

    ExeDir = folder + "gone/";
    save(13, "kept");
    QCOMPARE(watcher.Seen.size(), size_t{1});
    QCOMPARE(watcher.Seen[0].Title, QStringLiteral("Error"));
    // The message names the file, the system's reason and that the note is still kept in memory.
    for (const char* part : {"gone/Aq1999.dat", "No such file or directory", "kept in memory"})
      QVERIFY2(watcher.Seen[0].Text.contains(part), qPrintable(watcher.Seen[0].Text));
    QCOMPARE(DayNotes[DayIndexOf(13, 8)].Text, "kept");
    // The reminder of the note in memory is up, but no sound says "saved".
    QCOMPARE(fx->player.Played, std::vector<std::string>{"todo.wav"});

    // The next save writes it along with its own note.
    ExeDir = folder;
    // The failed note is still pending, so this successful save writes the 13th and the 14th
    // together.
    save(14, "next");
    QCOMPARE(fx->folder.Read("Aq1999.dat"),
             FormFixture::CrLf({"[1308]", "\tkept", "[1408]", "\tnext"}));

    // And the end writes what the last save could not.
    ExeDir = folder + "gone/";
    save(15, "at the end");
    QCOMPARE(watcher.Seen.size(), size_t{2});
    // Restored before the form is destroyed, so the write at the end has a folder to write to.
    ExeDir = folder;
    fx->form.reset();
    QCOMPARE(fx->folder.Read("Aq1999.dat"),
             FormFixture::CrLf({"[1308]", "\tkept", "[1408]", "\tnext", "[1508]", "\tat the end"}));
  }

  void aSaveKeepsWhatAnotherProgramWroteAndSaysSo() {
    fx->folder.Write("Aq1999.dat", FormFixture::CrLf({"[1208]", "\tstored"}));
    TForm1& form = Start(QDate(1999, 8, 10));
    ModalWatcher watcher;
    // Rewritten after the form read the file, as a sync or another copy would.
    fx->folder.Write("Aq1999.dat", FormFixture::CrLf({"[1208]", "\tstored", "[2008]", "\tsynced"}));
    // Written in place: it counts once it stood still.
    QVERIFY(AgeFile(fx->folder.File("Aq1999.dat")));
    Select(form, QDate(1999, 8, 13));
    form.Memo2->setPlainText(QStringLiteral("typed here"));
    form.SpeedButton1->click();
    // The merge keeps both: the other program's 20th and the 13th typed here.
    QCOMPARE(
        fx->folder.Read("Aq1999.dat"),
        FormFixture::CrLf({"[1208]", "\tstored", "[1308]", "\ttyped here", "[2008]", "\tsynced"}));
    QCOMPARE(watcher.Seen.size(), size_t{1});
    QVERIFY2(watcher.Seen[0].Text.contains(fx->folder.File("Aq1999.dat").c_str()),
             qPrintable(watcher.Seen[0].Text));
    // The merge also brings the other program's note into memory.
    QCOMPARE(DayNotes[DayIndexOf(20, 8)].Text, "synced");
    // Said once: the next save finds the file as it left it.
    Select(form, QDate(1999, 8, 14));
    form.Memo2->setPlainText(QStringLiteral("again"));
    form.SpeedButton1->click();
    // Lets any queued message box appear before the count is checked, so a second message would be
    // caught.
    RunQueuedEvents();
    QCOMPARE(watcher.Seen.size(), size_t{1});
  }

  void aMergeThatDropsDaysNamesThem() {
    fx->folder.Write("Aq1999.dat",
                     FormFixture::CrLf({"[1208]", "\tstored", "[1608]", "\tsixteen"}));
    TForm1& form = Start(QDate(1999, 8, 10));
    ModalWatcher watcher;
    // The other program removed the 12th; the merge accepts the removal but records it.
    fx->folder.Write("Aq1999.dat", FormFixture::CrLf({"[1608]", "\tsixteen"}));
    QVERIFY(AgeFile(fx->folder.File("Aq1999.dat")));
    Select(form, QDate(1999, 8, 13));
    form.Memo2->setPlainText(QStringLiteral("typed here"));
    form.SpeedButton1->click();
    QCOMPARE(watcher.Seen.size(), size_t{1});
    for (const QString& part :
         {QStringLiteral("1 day removed by the other program: 12 August"),
          QString::fromStdString(fx->folder.Dir() + "AqVersions/Aq1999.journal"),
          QStringLiteral("Recover Notes")})
      QVERIFY2(watcher.Seen[0].Text.contains(part), qPrintable(watcher.Seen[0].Text));

    // Tools > Recover Notes lists it, newest first, and puts it back as a save of the user's.
    QStringList listed;
    QString textShown;
    // Runs when the Recover Notes dialog opens modally: it records the list and the shown text,
    // checks accessible names and Tab order, puts the first entry back and closes with Escape.
    watcher.Then([&](QWidget* modal) {
      auto* dialog = qobject_cast<TRecoverDlg*>(modal);
      QVERIFY(dialog != nullptr);
      for (int i = 0; i < dialog->NotesList->count(); ++i)
        listed << dialog->NotesList->item(i)->text();
      textShown = dialog->NoteText->toPlainText();
      QCOMPARE(dialog->NotesList->accessibleName(), QStringLiteral("Notes that can be put back"));
      QCOMPARE(dialog->NoteText->accessibleName(), QStringLiteral("Text of the chosen note"));
      // Tab goes list, text, Put Back, Close.
      auto nextTab = [](QWidget* w) {
        // do-while so the start widget is never returned; widgets without Tab focus or disabled
        // are skipped, as Tab itself would skip them.
        do w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled());
        return w;
      };
      QCOMPARE(nextTab(dialog->NotesList), dialog->NoteText);
      QCOMPARE(nextTab(dialog->NoteText), dialog->PutBackBtn);
      QCOMPARE(nextTab(dialog->PutBackBtn), dialog->CloseBtn);
      dialog->PutBackBtn->click();
      listed << QStringLiteral("after:") + dialog->NotesList->item(0)->text();
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
    form.recovernotes->trigger();
    // Two entries: the removed note as listed first, then the list's first item after Put Back.
    QVERIFY2(listed.size() == 2, qPrintable(listed.join('|')));
    QVERIFY2(listed[0].startsWith(QStringLiteral("12 August")) &&
                 listed[0].contains(QStringLiteral("removed by another program: stored")),
             qPrintable(listed[0]));
    QCOMPARE(textShown, QStringLiteral("stored"));
    // After Put Back nothing is left to recover, and the list shows a "(none" placeholder.
    QVERIFY2(listed[1].contains(QStringLiteral("(none")), qPrintable(listed[1]));
    // Put Back wrote the 12th into the file again, next to the merged notes.
    QCOMPARE(
        fx->folder.Read("Aq1999.dat"),
        FormFixture::CrLf({"[1208]", "\tstored", "[1308]", "\ttyped here", "[1608]", "\tsixteen"}));
    QCOMPARE(form.Memo2->toPlainText(), QStringLiteral("stored"));
  }

  // A change of the day that arrives while its note is typed here (the sync bringing
  // another device's text) is not overwritten by the save: both texts stay.
  void anEditKeepsAChangeThatArrivedMeanwhile() {
    fx->folder.Write("Aq1999.dat", FormFixture::CrLf({"[1308]", "\tfirst"}));
    TForm1& form = Start(QDate(1999, 8, 10));
    ModalWatcher watcher;
    Select(form, QDate(1999, 8, 13));
    form.Memo2->setPlainText(QStringLiteral("typed here"));
    // Writes the day's file directly, as a sync bringing another device's text would, while the
    // editor still holds unsaved typing.
    UpdateYearNotesFile(1999, [](std::array<NoteStct, 367>& notes) {
      notes[DayIndexOf(13, 8)] = {1, "from the phone"};
      return true;
    });
    // Tells the form new notes arrived; the edit in progress must not be replaced.
    form.SyncNotesReceived({});
    QCOMPARE(form.Memo2->toPlainText(), QStringLiteral("typed here"));  // the edit stays
    form.SpeedButton1->click();
    // The saved note holds the typed text, then the NoteConflictMarker line, then the other
    // device's text.
    QCOMPARE(
        fx->folder.Read("Aq1999.dat"),
        FormFixture::CrLf({"[1308]", "\ttyped here",
                           (std::string("\t") + NoteConflictMarker).c_str(), "\tfrom the phone"}));
    QCOMPARE(watcher.Seen.size(), size_t{1});
    QVERIFY2(watcher.Seen[0].Text.contains(QStringLiteral("both texts")),
             qPrintable(watcher.Seen[0].Text));

    // Ctrl+Q with a note being typed asks first; Cancel keeps the window and the typing.
    form.Memo2->setPlainText(QStringLiteral("still typing"));
    // Answers the quit question with Cancel, so the window and the unsaved text must stay.
    watcher.Then([](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box != nullptr);
      box->button(QMessageBox::Cancel)->click();
    });
    form.quit->trigger();
    QCOMPARE(watcher.Seen.size(), size_t{2});
    QVERIFY2(watcher.Seen[1].Text.contains(QStringLiteral("Save the note")),
             qPrintable(watcher.Seen[1].Text));
    QCOMPARE(form.Memo2->toPlainText(), QStringLiteral("still typing"));
  }

  // Another holder keeps the folder's lock (another copy saving): the save waits on a
  // timer while the window goes on, so a click meanwhile is handled before the lock is
  // free, and the note is written, told and sounded once it is.
  void aBusyFolderKeepsTheWindowAnsweringAndTheSaveWaitsForIt() {
    TForm1& form = Start(QDate(1999, 8, 10));
    ModalWatcher watcher;
    Select(form, QDate(1999, 8, 13));
    form.Memo2->setPlainText(QStringLiteral("waited"));
    // Taken after typing and before the click, so the save is the first thing to find the folder
    // busy.
    FolderLockHolder holder(fx->folder.Dir());
    form.SpeedButton1->click();
    // The click must return while the save still waits, or the window could not answer meanwhile.
    QVERIFY2(form.NoteSavePending(), "the save neither waited nor gave way to the window");
    QCOMPARE(TextColor(form.Memo2), QColor(0, 0, 255));  // not on disk yet
    QCOMPARE(SavedSounds(), 0);
    // The 20th, clicked while the other copy still holds the lock.
    QTest::mouseClick(form.PaintBox1, Qt::LeftButton, Qt::NoModifier, form.DayCell(20).center());
    QCOMPARE(Selection.SelDay, 20);
    QVERIFY(form.NoteSavePending());
    QVERIFY(!std::filesystem::exists(fx->folder.File("Aq1999.dat")));
    holder.Release();
    WaitForSave(form);
    // Only after the lock is released is the note written, with one saved sound and no message.
    QCOMPARE(fx->folder.Read("Aq1999.dat"), FormFixture::CrLf({"[1308]", "\twaited"}));
    QCOMPARE(SavedSounds(), 1);
    QVERIFY(watcher.Seen.empty());
    Select(form, QDate(1999, 8, 13));
    // Back on the 13th the note shows black, as saved.
    QCOMPARE(TextColor(form.Memo2), QColor(Qt::black));
  }

  // A change of year writes the year it leaves, so it waits for the lock too; what the
  // user asks for meanwhile is the date it goes to, and a year left unsaved is never left.
  void aChangeOfYearWaitingForTheFolderGoesWhereTheUserLastAsked() {
    TForm1& form = Start(QDate(1999, 8, 10));
    ModalWatcher watcher;
    Select(form, QDate(1999, 8, 13));
    form.Memo2->setPlainText(QStringLiteral("before the wait"));
    // Saved before the lock is taken, so the file exists and this save is not pending.
    form.SpeedButton1->click();
    QVERIFY(!form.NoteSavePending());
    FolderLockHolder holder(fx->folder.Dir());
    int yearDuringTheWait = 0;
    // Fires inside the event processing of the year change's wait: the year has not changed yet, a
    // click on the 20th is handled, and the lock is released so the wait can end.
    QTimer::singleShot(0, [&] {
      yearDuringTheWait = Selection.SelYear;
      QTest::mouseClick(form.PaintBox1, Qt::LeftButton, Qt::NoModifier, form.DayCell(20).center());
      holder.Release();
    });
    // Ctrl+PageDown asks for a year on, but the later click on the 20th of 1999 is where the
    // selection ends.
    form.PaintBox1KeyDown(Qt::Key_PageDown, Qt::ControlModifier);  // a year on
    QCOMPARE(yearDuringTheWait, 1999);
    QCOMPARE(QDate(Selection.SelYear, Selection.SelMonth, Selection.SelDay), QDate(1999, 8, 20));
    QVERIFY(watcher.Seen.empty());
    // The year left had nothing unsaved, so the file is as it was before the wait.
    QCOMPARE(fx->folder.Read("Aq1999.dat"), FormFixture::CrLf({"[1308]", "\tbefore the wait"}));
  }

  // A lock kept past the wait fails the save with a message; the note stays in memory,
  // and the next save, a change of year or the end writes it.
  void aFolderKeptBusyFailsTheSaveAndKeepsTheNote() {
    TForm1& form = Start(QDate(1999, 8, 10));
    ModalWatcher watcher;
    Select(form, QDate(1999, 8, 13));
    form.Memo2->setPlainText(QStringLiteral("kept"));
    FolderLockHolder holder(fx->folder.Dir());
    form.SpeedButton1->click();
    // Returns once the wait has given up and the save has failed.
    WaitForSave(form);
    QCOMPARE(watcher.Seen.size(), size_t{1});
    for (const char* part : {"Aq1999.dat", "keeps it locked", "kept in memory"})
      QVERIFY2(watcher.Seen[0].Text.contains(part), qPrintable(watcher.Seen[0].Text));
    QVERIFY(!std::filesystem::exists(fx->folder.File("Aq1999.dat")));
    QCOMPARE(DayNotes[DayIndexOf(13, 8)].Text, "kept");
    QCOMPARE(SavedSounds(), 0);
    // Released before the form is destroyed, so the write at the end finds the folder free.
    holder.Release();
    // The end tries again.
    fx->form.reset();
    QCOMPARE(fx->folder.Read("Aq1999.dat"), FormFixture::CrLf({"[1308]", "\tkept"}));
  }

  void saveUpdatesTheReminders_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QStringList>("reminders");
    QTest::addColumn<std::vector<std::string>>("played");
    // The reminder sound plays before the saved sound when the saved day falls within the reminder
    // window.
    const std::vector<std::string> both{"todo.wav", "notes.wav"};
    const std::vector<std::string> notesOnly{"notes.wav"};
    const QString bullet = QString::fromUtf8("R_\u2022 ");
    QTest::newRow("day after tomorrow")
        << QDate(1999, 8, 10) << QDate(1999, 8, 12)
        << QStringList{bullet + "IN 2 DAYS' TIME:", "K new", "K line"} << both;
    QTest::newRow("a week ahead") << QDate(1999, 8, 10) << QDate(1999, 8, 17)
                                  << QStringList{bullet + "IN A WEEK'S TIME:", "K new", "K line"}
                                  << both;
    QTest::newRow("tomorrow in the next month")
        << QDate(1999, 8, 31) << QDate(1999, 9, 1)
        << QStringList{bullet + "TOMORROW:", "K new", "K line"} << both;
    // Across the year end: from 30 December 1999, 2 January 2000 is three days ahead.
    QTest::newRow("in the next year")
        << QDate(1999, 12, 30) << QDate(2000, 1, 2)
        << QStringList{bullet + "IN 3 DAYS' TIME:", "K new", "K line"} << both;
    // Today, a past day and eight days ahead lie outside the reminder window, so only the saved
    // sound plays.
    QTest::newRow("today") << QDate(1999, 8, 10) << QDate(1999, 8, 10) << QStringList()
                           << notesOnly;
    QTest::newRow("yesterday") << QDate(1999, 8, 10) << QDate(1999, 8, 9) << QStringList()
                               << notesOnly;
    QTest::newRow("eight days ahead")
        << QDate(1999, 8, 10) << QDate(1999, 8, 18) << QStringList() << notesOnly;
  }
  void saveUpdatesTheReminders() {
    QFETCH(QDate, today);
    QFETCH(QDate, day);
    QFETCH(QStringList, reminders);
    QFETCH(std::vector<std::string>, played);
    TForm1& form = Start(today);
    Select(form, day);
    form.Memo2->setPlainText(QStringLiteral("new\nline"));
    form.SpeedButton1->click();
    QCOMPARE(ReminderLines(form.RichEdit1), reminders);
    QCOMPARE(fx->player.Played, played);
  }

  void remindersInSlotOrder() {
    TForm1& form = Start(QDate(1999, 8, 10));
    // UpcomingNotes is indexed by days ahead, slot 1 being tomorrow and slot 7 a week.
    for (int i = 1; i <= 7; ++i) UpcomingNotes[i] = NoteStct{1, "note " + std::to_string(i)};
    UpcomingNotes[3] = NoteStct{1, "two\r\n\r\nparagraphs"};
    // An empty slot gets no heading: the fifth day is missing from the expected list.
    UpcomingNotes[5] = NoteStct{};
    form.ShowReminders();
    const QString bullet = QString::fromUtf8("R_\u2022 ");
    // The empty paragraph of slot 3 shows as an empty black line between its two paragraphs.
    QCOMPARE(ReminderLines(form.RichEdit1),
             (QStringList{bullet + "TOMORROW:", "K note 1", bullet + "IN 2 DAYS' TIME:", "K note 2",
                          bullet + "IN 3 DAYS' TIME:", "K two", "K ", "K paragraphs",
                          bullet + "IN 4 DAYS' TIME:", "K note 4", bullet + "IN 6 DAYS' TIME:",
                          "K note 6", bullet + "IN A WEEK'S TIME:", "K note 7"}));
    // One reminder sound for the whole panel, not one per note.
    QCOMPARE(fx->player.Played, std::vector<std::string>{"todo.wav"});
  }

  void remindersAcrossTheYearEnd_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("reminders");
    const QString bullet = QString::fromUtf8("R_\u2022 ");
    // From 29 December 2025: the 31st is two days ahead, 1 and 2 January three and four; 7 January
    // is past a week and not shown.
    QTest::newRow("29 December") << QDate(2025, 12, 29)
                                 << QStringList{bullet + "IN 2 DAYS' TIME:", "K eve",
                                                bullet + "IN 3 DAYS' TIME:", "K first",
                                                bullet + "IN 4 DAYS' TIME:", "K second"};
    // From 31 December: 7 January is a week ahead and 8 January, eight days, is left out.
    QTest::newRow("31 December") << QDate(2025, 12, 31)
                                 << QStringList{bullet + "TOMORROW:",         "K first",
                                                bullet + "IN 2 DAYS' TIME:",  "K second",
                                                bullet + "IN A WEEK'S TIME:", "K seventh"};
    // From 30 November the window ends on 7 December, and no note lies in it.
    QTest::newRow("30 November: no look past the year") << QDate(2025, 11, 30) << QStringList{};
  }
  void remindersAcrossTheYearEnd() {
    QFETCH(QDate, today);
    QFETCH(QStringList, reminders);
    fx->folder.Write("Aq2025.dat", FormFixture::CrLf({"[3112]", "\teve"}));
    fx->folder.Write("Aq2026.dat",
                     FormFixture::CrLf({"[0101]", "\tfirst", "[0201]", "\tsecond", "[0701]",
                                        "\tseventh", "[0801]", "\teighth"}));
    TForm1& form = Start(today);
    QCOMPARE(ReminderLines(form.RichEdit1), reminders);
  }

  void recurrenceList_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("red");
    QTest::newRow("moveable before fixed, holiday")
        << QDate(1999, 9, 6) << QStringList{"Labor Day", "Fixed"} << true;
    QTest::newRow("quoted name is one line")
        << QDate(1999, 7, 5) << QStringList{"Two words", "More"} << false;
    QTest::newRow("unquoted name splits at blanks")
        << QDate(1999, 7, 6) << QStringList{"Two", "words"} << false;
    QTest::newRow("plain weekday") << QDate(1999, 7, 7) << QStringList{} << false;
    // 4 July 1999 was a Sunday, and every Sunday shows red even with an empty list.
    QTest::newRow("every Sunday red") << QDate(1999, 7, 4) << QStringList{} << true;
    QTest::newRow("fixed holiday") << QDate(1999, 7, 8) << QStringList{"Feast"} << true;
  }
  void recurrenceList() {
    QFETCH(QDate, day);
    QFETCH(QStringList, lines);
    QFETCH(bool, red);
    // The extra Almaquin.ini lines define the recurring days checked by the rows; a quoted name
    // stays one line, an unquoted one splits at blanks.
    TForm1& form =
        Start(QDate(1999, 8, 10), {"42091=\"Labor Day\"", "06090=Fixed", "05070=\"Two words\",More",
                                   "06070=Two words", "08071=Feast"});
    Select(form, day);
    QCOMPARE(form.Memo3->toPlainText(), lines.join('\n'));
    QCOMPARE(TextColor(form.Memo3), red ? QColor(255, 0, 0) : QColor(Qt::black));
  }

  void statusRow_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("saving");
    QTest::newRow("summer") << QDate(1999, 7, 15) << "Daylight Saving: On";
    QTest::newRow("winter") << QDate(1999, 1, 15) << "Daylight Saving: Off";
    QTest::newRow("first day without") << QDate(1999, 10, 31) << "Daylight Saving: Off";
  }
  void statusRow() {
    QFETCH(QDate, day);
    QFETCH(QString, saving);
    // The location, time zone and daylight saving lines give the form what it needs to compute
    // sunrise, sunset and the daylight saving state.
    TForm1& form = Start(QDate(1999, 8, 10), {"Latitude=41.9", "Longitude=12.5", "TZone=1",
                                              "DSTBegin=5103", "DSTEnd=5110"});
    Select(form, day);
    QCOMPARE(form.Panel3->toolTip(), saving);
    QCOMPARE(form.windowTitle(), QString::fromStdString(Selection.WindowCaption));
    QCOMPARE(form.Label1->text(), QString::fromStdString(Selection.SunriseText));
    QCOMPARE(form.Label2->text(), QString::fromStdString(Selection.SunsetText));
    QVERIFY(!form.Label1->text().isEmpty());
    // The moon picture must be the image list's entry for the selected day's phase.
    QCOMPARE(form.Image4->pixmap().toImage(),
             form.ImageList3[Selection.MoonPhaseTable[Selection.SelDay]].toImage());
    QVERIFY(!form.Image3->pixmap().isNull());
  }

  void doubleClickRestoresTheReminderHeight() {
    TForm1& form = Start(QDate(1999, 8, 10));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Presses on the splitter handle at y 3 and drags it down by 40 pixels to y 43.
    QTest::mousePress(form.Splitter1, Qt::LeftButton, Qt::NoModifier, QPoint(10, 3));
    // A hand-built move event carries the held left button, which the splitter needs to see a
    // drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 43),
                     form.Splitter1->mapToGlobal(QPointF(10, 43)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(form.Splitter1, &move);
    QTest::mouseRelease(form.Splitter1, Qt::LeftButton, Qt::NoModifier, QPoint(10, 43));
    // QTRY_COMPARE waits for the layout; dragging 40 pixels changes the reminder panel from 172 to
    // 212.
    QTRY_COMPARE(form.RichEdit1->height(), 212);
    // A double click on the editor puts the reminder panel back at 172 pixels, with the editor
    // below it at y 178.
    QTest::mouseDClick(form.Memo2->viewport(), Qt::LeftButton);
    QTRY_COMPARE(form.RichEdit1->height(), 172);
    QCOMPARE(form.Memo2->y(), 178);
  }
};

// QTEST_MAIN starts a full GUI application, which these widget tests need.
QTEST_MAIN(DayPanelTest)
#include "day_panel_test.moc"
