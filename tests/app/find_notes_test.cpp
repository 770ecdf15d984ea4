// Tools > "Find in Notes...": opened from anywhere in the window with Ctrl+F, the days
// found in every notes file, the day chosen selected as a click selects it, and no file
// touched by a search.
#include <QAccessible>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>
#include <map>

#include "find_notes_dialog.h"
#include "form_fixture.h"

namespace fs = std::filesystem;

// Every test starts from a new FormFixture, so no test sees another's files, notes or recorded
// sounds.
class FindNotesTest : public QObject {
  Q_OBJECT

  std::unique_ptr<FormFixture> fx;

  // A folder with notes in three years, one of them from Windows, an exported page and
  // a folder that has the name of a notes file.
  TForm1& StartShown() {
    // The 12 June entry has two lines and the match is on its second line, so a listed row shows
    // the line that matched rather than the day's first line.
    fx->folder.Write("Aq2024.dat",
                     FormFixture::CrLf({"[0503]", "\tDentist at 10:30", "[1206]", "\tBuy bread",
                                        "\tCall the DENTIST about the bill"}));
    // This line is written as single-byte text, and the tests expect its accented letter back as
    // U+00E9 both in the list and in the day's note.
    fx->folder.Write("Aq1999.dat", FormFixture::CrLf({"[0102]", "\tCaf\xE9 with the dentist"}));
    fx->folder.Write("Aq2026.dat", FormFixture::CrLf({"[0101]", "\tNew Year's walk"}));
    // This exported page is not a notes file: no row comes from it, and the search must leave it
    // unchanged.
    fx->folder.Write("August1999.htm", "<html>exported</html>\r\n");
    // The settings name cal.wav as the calendar sound, which aChosenDaySelectsItInTheMainWindow
    // expects to hear when a found day is chosen.
    fx->folder.Write("Almaquin.ini", "CalSnd=cal.wav\r\nTBarSnd=tbar.wav\r\n");
    // This folder has a notes file's name, so it cannot be read as one; the problem label is
    // expected to show its path.
    fs::create_directory(fx->folder.File("Aq2030.dat"));
    // With today at 10 January 2026, the selected year is 2026, so that year is searched as the
    // window holds it.
    TForm1& form = fx->Start(QDate(2026, 1, 10));
    form.show();
    // A window that never becomes active only logs a warning, and the test goes on.
    if (!QTest::qWaitForWindowActive(&form)) qWarning("window not active");
    return form;
  }

  // Types the text into the find window and waits for its list.
  static void Type(TFindDlg* dialog, const QString& text) {
    // The spy exists before the text changes, so the emission that the typing causes can be waited
    // on. A failed QVERIFY here returns only from Type, so the caller goes on to its next checks.
    QSignalSpy shown(dialog, &TFindDlg::ResultsShown);
    // Clearing first means each call searches only the new text.
    dialog->Edit1->clear();
    QTest::keyClicks(dialog->Edit1, text);
    QVERIFY(shown.wait());
  }

  // Gives the display text of every row of the result model, in model order.
  static QStringList Listed(TFindDlg* dialog) {
    QStringList rows;
    for (int i = 0; i < dialog->Found->rowCount(); ++i)
      rows << dialog->Found->index(i).data().toString();
    return rows;
  }

  // Snapshots the folder: each file maps to its content plus its last write time, so a rewrite
  // with identical bytes still shows up. Entries that are not regular files, such as Aq2030.dat,
  // are only marked as folders and are never read.
  std::map<std::string, std::string> FolderState() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(fx->folder.Dir())) {
      const std::string name = entry.path().filename().string();
      files[name] =
          entry.is_regular_file()
              ? fx->folder.Read(name) + "@" +
                    std::to_string(fs::last_write_time(entry.path()).time_since_epoch().count())
              : "folder";
    }
    return files;
  }

 private slots:
  // fx.reset() destroys the form before the fixture's temporary folders go away.
  void init() { fx = std::make_unique<FormFixture>(); }
  void cleanup() { fx.reset(); }

  // Each row gives the object name of a control to focus before Ctrl+F is pressed.
  void ctrlFOpensTheWindowFromAnywhereInTheMainWindow_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("from the month") << QStringLiteral("PaintBox1");
    QTest::newRow("from the note editor") << QStringLiteral("Memo2");
    QTest::newRow("from the reminders") << QStringLiteral("RichEdit1");
  }
  void ctrlFOpensTheWindowFromAnywhereInTheMainWindow() {
    QFETCH(QString, focus);
    TForm1& form = StartShown();
    auto* control = form.findChild<QWidget*>(focus);
    control->setFocus();
    QTest::keyClick(control, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(form.FindDlg() != nullptr);
    QVERIFY(form.FindDlg()->isVisible());
    // The window is not modal, so the main window can still take keys and clicks while it is open.
    QVERIFY(!form.FindDlg()->isModal());
    // Typing goes to the text field once the window is active.
    QCOMPARE(form.FindDlg()->focusWidget(), form.FindDlg()->Edit1);
  }

  void theCommandFollowsTheToolsItems() {
    TForm1& form = StartShown();
    const QList<QAction*> items = form.tools->actions();
    // Find in Notes must sit directly after the opt action in the Tools menu.
    QCOMPARE(items.indexOf(form.findnotes), items.indexOf(form.opt) + 1);
    // The '&' is removed so the check does not depend on which mnemonic letter is chosen.
    QCOMPARE(form.findnotes->text().remove(QLatin1Char('&')), QStringLiteral("Find in Notes..."));
    QCOMPARE(form.findnotes->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
  }

  // The query is upper case and carries an accented É, yet it matches "Dentist", "DENTIST" and
  // "dentist". The rows come newest first: 12 June 2024, 5 March 2024, then 1 February 1999. The
  // 2026 note does not match.
  void listsTheDaysFoundNewestFirstWithTheFilesThatCannotBeRead() {
    TForm1& form = StartShown();
    form.findnotes->trigger();
    TFindDlg* dialog = form.FindDlg();
    Type(dialog, QStringLiteral("D\u00C9NTIST"));
    QCOMPARE(Listed(dialog),
             QStringList({QStringLiteral("Wednesday 12 June 2024: Call the DENTIST about the bill"),
                          QStringLiteral("Tuesday 5 March 2024: Dentist at 10:30"),
                          QStringLiteral("Monday 1 February 1999: Caf\u00E9 with the dentist")}));
    QCOMPARE(dialog->CountLabel->text(), QStringLiteral("3 days"));
    const QModelIndex first = dialog->Found->index(0);
    // Cutting the matched span out of the line with the start and length roles must give the
    // note's own spelling, "DENTIST", not the query's.
    QCOMPARE(first.data(FoundDaysModel::LineRole)
                 .toString()
                 .mid(first.data(FoundDaysModel::MatchStartRole).toInt(),
                      first.data(FoundDaysModel::MatchLengthRole).toInt()),
             QStringLiteral("DENTIST"));
    // isVisibleTo checks visibility relative to the dialog.
    QVERIFY(dialog->ProblemLabel->isVisibleTo(dialog));
    QVERIFY(dialog->ProblemLabel->text().contains(
        QString::fromStdString(fx->folder.File("Aq2030.dat"))));

    // Results are replaced as the text changes.
    Type(dialog, QStringLiteral("walk"));
    QCOMPARE(Listed(dialog),
             QStringList({QStringLiteral("Thursday 1 January 2026: New Year's walk")}));
    // One day is counted as "1 day" in the singular.
    QCOMPARE(dialog->CountLabel->text(), QStringLiteral("1 day"));
    Type(dialog, QStringLiteral("nowhere"));
    QVERIFY(Listed(dialog).isEmpty());
    // When nothing matches, the list is empty and the count label shows a sentence instead of "0
    // days".
    QCOMPARE(dialog->CountLabel->text(), QStringLiteral("No note holds this text"));
  }

  void theListHasAccessibleNamesAndDescriptions() {
    TForm1& form = StartShown();
    form.findnotes->trigger();
    TFindDlg* dialog = form.FindDlg();
    // "cafe" without an accent matches only the 1999 day.
    Type(dialog, QStringLiteral("cafe"));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(dialog->ListBox1);
    QVERIFY(list != nullptr);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Days found"));
    QVERIFY(list->text(QAccessible::Description).startsWith(QStringLiteral("1 day.")));
    QAccessibleInterface* row = nullptr;
    // The view's accessible interface can expose header cells, so the first child with a name that
    // is not a header is taken as the row.
    for (int i = 0; i < list->childCount() && row == nullptr; ++i) {
      QAccessibleInterface* child = list->child(i);
      if (child != nullptr && child->role() != QAccessible::ColumnHeader &&
          child->role() != QAccessible::RowHeader && !child->text(QAccessible::Name).isEmpty())
        row = child;
    }
    QVERIFY(row != nullptr);
    QCOMPARE(row->text(QAccessible::Name),
             QStringLiteral("Monday 1 February 1999: Caf\u00E9 with the dentist"));
    // The row's description quotes the matched span as the note writes it, accent included.
    QCOMPARE(row->text(QAccessible::Description), QStringLiteral("Found: Caf\u00E9"));
  }

  // Enter in the list, Enter in the text and a double click go the way of a click on a
  // day: the calendar sound, the day's note, and the window stays open; Esc closes it.
  void aChosenDaySelectsItInTheMainWindow() {
    TForm1& form = StartShown();
    // Ctrl+F is sent here to the grid, not through the menu command.
    QTest::keyClick(form.PaintBox1, Qt::Key_F, Qt::ControlModifier);
    TFindDlg* dialog = form.FindDlg();
    Type(dialog, QStringLiteral("dentist"));
    // Sounds are counted from this point, so only the sound a choice plays is measured.
    const std::size_t soundsBefore = fx->player.Played.size();

    // Return in the text field chooses row 0, which is 12 June 2024 because the newest day comes
    // first.
    QTest::keyClick(dialog->Edit1, Qt::Key_Return);  // the first day listed
    QCOMPARE(QDate(Selection.SelYear, Selection.SelMonth, Selection.SelDay), QDate(2024, 6, 12));
    // The note file holds each line with a leading tab; the note editor shows the lines without
    // it.
    QCOMPARE(form.Memo2->toPlainText(),
             QStringLiteral("Buy bread\nCall the DENTIST about the bill"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Almaquin - Wednesday 12 June 2024"));
    QCOMPARE(fx->player.Played.size(), soundsBefore + 1);
    QCOMPARE(fx->player.Played.back(), std::string("cal.wav"));
    QVERIFY(dialog->isVisible());

    // Down in the text field moves the focus into the list. The two Downs that follow reach the
    // third row, 1 February 1999.
    QTest::keyClick(dialog->Edit1, Qt::Key_Down);
    QCOMPARE(dialog->focusWidget(), dialog->ListBox1);
    QTest::keyClick(dialog->ListBox1, Qt::Key_Down);
    QTest::keyClick(dialog->ListBox1, Qt::Key_Down);
    QTest::keyClick(dialog->ListBox1, Qt::Key_Return);
    QCOMPARE(QDate(Selection.SelYear, Selection.SelMonth, Selection.SelDay), QDate(1999, 2, 1));
    QCOMPARE(form.Memo2->toPlainText(), QStringLiteral("Caf\u00E9 with the dentist"));

    // Row 1 is 5 March 2024.
    const QRect second = dialog->ListBox1->visualRect(dialog->Found->index(1));
    // A double click is a click and then a second press.
    QTest::mouseClick(dialog->ListBox1->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(dialog->ListBox1->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(QDate(Selection.SelYear, Selection.SelMonth, Selection.SelDay), QDate(2024, 3, 5));
    QVERIFY(dialog->isVisible());

    // Esc closes the window and leaves the last chosen day selected.
    QTest::keyClick(dialog->ListBox1, Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(QDate(Selection.SelYear, Selection.SelMonth, Selection.SelDay), QDate(2024, 3, 5));
  }

  // What the window holds of the selected year counts, not its file: here a note that
  // could not be written yet.
  void theSelectedYearIsSearchedAsTheWindowHoldsIt() {
    TForm1& form = StartShown();
    // The note for 20 January is changed only in DayNotes, the in-memory notes of the selected
    // year 2026; Aq2026.dat on disk does not hold it.
    DayNotes[DayIndexOf(20, 1)] = {1, "Dentist, only in memory"};
    form.findnotes->trigger();
    Type(form.FindDlg(), QStringLiteral("memory"));
    QCOMPARE(Listed(form.FindDlg()),
             QStringList({QStringLiteral("Tuesday 20 January 2026: Dentist, only in memory")}));
  }

  // "e" matches nearly every line and "nothing" matches none, so the search is exercised both with
  // many results and with none.
  void aSearchChangesNoNotesFileAndNoExport() {
    TForm1& form = StartShown();
    const auto before = FolderState();
    form.findnotes->trigger();
    for (const QString& text : {QStringLiteral("dentist"), QStringLiteral("e"),
                                QStringLiteral("nothing"), QStringLiteral("walk")})
      Type(form.FindDlg(), text);
    // Comparing contents and write times shows that no entry was rewritten, added or removed.
    QCOMPARE(FolderState(), before);
  }
};

QTEST_MAIN(FindNotesTest)
#include "find_notes_test.moc"
