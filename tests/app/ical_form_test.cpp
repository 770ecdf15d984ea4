// The iCalendar export from the window: the menu item and its dialog, the save dialog,
// the file, and the window left on the same day with the same notes.
#include <sys/resource.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QProgressDialog>
#include <QSpinBox>
#include <QtTest>
#include <csignal>

#include "file_dialog_answer.h"
#include "form_fixture.h"
#include "ical_dialog.h"

class IcalFormTest : public QObject {
  Q_OBJECT

  std::unique_ptr<FormFixture> fx;

  void WriteFixture() {
    // The export is expected to include both the fixed Christmas entry and Easter.
    fx->folder.Write("Almaquin.ini", FormFixture::CrLf({"25121=Christmas", "EasterRec=64"}));
    // The comma in this note must come out escaped with a backslash in the export.
    fx->folder.Write("Aq2027.dat", FormFixture::CrLf({"[0101]", "\tNew year, new file"}));
  }

  // Answers the span dialog with the years and contents, then the save dialog with a file.
  void AnswerDialogs(ModalWatcher& watcher, int from, int to, const std::string& file,
                     bool notes = true) {
    // The handlers answer the modal windows in the order they are queued: first the span dialog,
    // then the save dialog.
    watcher.Then([=](QWidget* modal) {
      auto* dialog = qobject_cast<TIcsDlg*>(modal);
      QVERIFY(dialog != nullptr);
      dialog->FromEdit->setValue(from);
      dialog->ToEdit->setValue(to);
      dialog->NotesCheck->setChecked(notes);
      dialog->OKBtn->click();
    });
    // `this` is captured so the handler can reach the fixture's folder for the suggested name.
    watcher.Then([=, this](QWidget* modal) {
      auto* save = qobject_cast<QFileDialog*>(modal);
      QVERIFY(save != nullptr);
      // The suggested name, in the program's folder.
      QCOMPARE(save->selectedFiles().value(0),
               QString::fromStdString(fx->folder.File("Almaquin" + std::to_string(from) + "-" +
                                                      std::to_string(to) + ".ics")));
      AnswerFileDialog(save, QString::fromStdString(file));
    });
  }

 private slots:
  void init() { fx = std::make_unique<FormFixture>(); }
  void cleanup() { fx.reset(); }

  void dialogOffersThisYearAndTheNextNine_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // The span runs from today's year to nine years later, but is cut off at 9999. For 9995, that
    // gives 9995 to 9999.
    QTest::newRow("ten years from this one") << QDate(2026, 12, 17) << 2026 << 2035;
    QTest::newRow("no year after 9999") << QDate(9995, 3, 1) << 9995 << 9999;
  }
  void dialogOffersThisYearAndTheNextNine() {
    QFETCH(QDate, today);
    QFETCH(int, from);
    QFETCH(int, to);
    TForm1& form = fx->Start(today);
    TIcsDlg dialog(&form, Selection.TodayYear);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Export iCalendar"));
    QCOMPARE(dialog.FromYear(), from);
    QCOMPARE(dialog.ToYear(), to);
    // 1583 is the lowest year the dialog accepts and 9999 the highest.
    QCOMPARE(dialog.FromEdit->minimum(), 1583);
    QCOMPARE(dialog.ToEdit->maximum(), 9999);
    const ExportContent content = dialog.Content();
    // Every kind of content is checked when the dialog opens.
    QVERIFY(content.RecurringDays && content.MoonPhases && content.Notes);
  }

  void exportsTheSpanAndKeepsTheWindow() {
    WriteFixture();
    TForm1& form = fx->Start(QDate(2026, 12, 17));
    form.show();
    // A note saved in the window, and an edit that is not saved.
    form.Memo2->setPlainText(QStringLiteral("Caf\u00e9 with Ann"));
    form.SpeedButton1->click();
    form.Memo2->setPlainText(QStringLiteral("typed, not saved"));
    const QString title = form.windowTitle();
    // This is read after the save click, so it shows that the export itself writes nothing to the
    // notes file.
    const std::string notesBefore = fx->folder.Read("Aq2026.dat");

    ModalWatcher watcher;
    const std::string file = fx->folder.File("chosen.ics");
    AnswerDialogs(watcher, 2026, 2027, file);
    // The trigger returns only after both queued handlers have answered their dialogs.
    form.exical->trigger();
    QCOMPARE(watcher.Seen.size(), std::size_t(2));

    const std::string text = fx->folder.Read("chosen.ics");
    // The é of the saved note is written as its two UTF-8 bytes.
    QVERIFY(text.find("SUMMARY:Caf\xC3\xA9 with Ann\r\n") != std::string::npos);
    QVERIFY(text.find("typed, not saved") == std::string::npos);
    // iCalendar text escapes a comma with a backslash.
    QVERIFY(text.find("SUMMARY:New year\\, new file\r\n") != std::string::npos);
    // Christmas 2027 lies inside the 2026 to 2027 span, so it is exported.
    QVERIFY(text.find("DTSTART;VALUE=DATE:20271225\r\n") != std::string::npos);
    QVERIFY(text.find("SUMMARY:Easter\r\n") != std::string::npos);
    QVERIFY(text.find("SUMMARY:Full Moon\r\n") != std::string::npos);
    // The window is where it was, with its unsaved edit, and the notes file as it was.
    QCOMPARE(form.windowTitle(), title);
    QCOMPARE(QDate(Selection.SelYear, Selection.SelMonth, Selection.SelDay), QDate(2026, 12, 17));
    QCOMPARE(form.Memo2->toPlainText(), QStringLiteral("typed, not saved"));
    // Memory holds the saved note, not the edit typed after the save.
    QCOMPARE(QString::fromStdString(DayNotes[Selection.SelIndex].Text),
             QStringLiteral("Caf\u00e9 with Ann"));
    QCOMPARE(fx->folder.Read("Aq2026.dat"), notesBefore);
  }

  void cancelWritesNothing() {
    TForm1& form = fx->Start(QDate(2026, 12, 17));
    ModalWatcher watcher;  // rejects the dialog
    form.exical->trigger();
    // After the rejection only the span dialog was seen: no save dialog, so no file.
    QCOMPARE(watcher.Seen.size(), std::size_t(1));
    QVERIFY(QDir(QString::fromStdString(fx->folder.Dir()))
                .entryList({QStringLiteral("*.ics")}, QDir::Files)
                .isEmpty());
  }

  // The whole range takes seconds: a progress window comes up, the window under it keeps
  // its day, and Cancel writes nothing.
  void longExportShowsProgressAndCancelWritesNothing() {
    TForm1& form = fx->Start(QDate(2026, 12, 17));
    form.show();
    // This snapshot is compared both while the export runs and after it ends.
    const SelectionState before = SaveSelectionState();
    const std::string target = fx->folder.File("all.ics");
    const auto files = [this] {
      return QDir(QString::fromStdString(fx->folder.Dir())).entryList(QDir::Files);
    };
    const QStringList filesBefore = files();
    ModalWatcher watcher;
    // The widest span, 1583 to 9999, is what makes the progress window appear.
    AnswerDialogs(watcher, 1583, 9999, target);
    bool sawItsDay = false;
    watcher.Then([&](QWidget* modal) {
      auto* progress = qobject_cast<QProgressDialog*>(modal);
      QVERIFY(progress != nullptr);
      QCOMPARE(progress->windowTitle(), QStringLiteral("Export iCalendar"));
      // The value is a year strictly inside the span, so the cancel comes partway through.
      QVERIFY(progress->value() > 1583 && progress->value() < 10000);
      sawItsDay = Selection == before;
      progress->cancel();
    });
    form.exical->trigger();
    QCOMPARE(watcher.Seen.size(), std::size_t(3));
    QVERIFY2(sawItsDay, "the window had its own selection while the export ran");
    QVERIFY(Selection == before);
    QCOMPARE(files(), filesBefore);  // no copy left behind
  }

  void reversedSpanIsRefusedWithAMessage() {
    TForm1& form = fx->Start(QDate(2026, 12, 17));
    ModalWatcher watcher;
    watcher.Then([](QWidget* modal) {
      auto* dialog = qobject_cast<TIcsDlg*>(modal);
      QVERIFY(dialog != nullptr);
      dialog->FromEdit->setValue(2030);
      dialog->ToEdit->setValue(2020);
      dialog->OKBtn->click();
    });
    form.exical->trigger();
    // This polls until the second modal, the error message, has been recorded.
    QTRY_COMPARE(watcher.Seen.size(), std::size_t(2));
    QCOMPARE(watcher.Seen[1].Title, QStringLiteral("Error"));
    QCOMPARE(watcher.Seen[1].Text,
             QStringLiteral("The first year must not come after the last year."));
  }

  // A disk that fills up: the write fails, a message names the file and nothing is left.
  void failedWriteGivesAMessageAndNoFile() {
    TForm1& form = fx->Start(QDate(2026, 12, 17));
    const std::string target = fx->folder.File("out.ics");
    ModalWatcher watcher;
    AnswerDialogs(watcher, 2026, 2026, target);
    // The current file-size limit is saved so it can be put back right after the export.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    limited.rlim_cur = 4096;  // a year of Moon phases alone is larger
    ::setrlimit(RLIMIT_FSIZE, &limited);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    // The limit and handler are restored before any check, since a failed QCOMPARE returns from
    // the function early.
    form.exical->trigger();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    // Three modals are expected: the span dialog, the save dialog, then the error message.
    QTRY_COMPARE(watcher.Seen.size(), std::size_t(3));
    QCOMPARE(watcher.Seen[2].Title, QStringLiteral("Error"));
    QVERIFY2(watcher.Seen[2].Text.contains(QStringLiteral("out.ics")),
             qPrintable(watcher.Seen[2].Text));
    // No file of any name is left in the folder, so neither out.ics nor a partial copy remains.
    QCOMPARE(QDir(QString::fromStdString(fx->folder.Dir())).entryList(QDir::Files), QStringList());
  }
};

QTEST_MAIN(IcalFormTest)
#include "ical_form_test.moc"
