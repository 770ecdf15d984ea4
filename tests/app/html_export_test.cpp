// The month exported as a web page: the page of a fixture month line by line, the file,
// the opening of the page and a write that fails.
#include "html_export.h"

#include <QtTest>

#include "form_fixture.h"

namespace {

// The page of February 2000 with: 14 Valentine (fixed), 21 a fixed holiday, a note of
// three lines on the 10th, Moon pictures on the 5th, 12th, 19th and 27th.
void SetFebruary2000Moon() {
  // Every day of the table starts as 1, which the expected page shows with no picture. Days 5, 12,
  // 19 and 27 are then given 0, 2, 4 and 6, the four days where the expected page has a picture.
  Selection.MoonPhaseTable.fill(1);
  Selection.MoonPhaseTable[5] = 0;
  Selection.MoonPhaseTable[12] = 2;
  Selection.MoonPhaseTable[19] = 4;
  Selection.MoonPhaseTable[27] = 6;
}

// Each string is one CR LF line of the file. The month's name is both the title and the heading,
// followed by a rule.
const QStringList Head = {
    "<!doctype html public \"-//w3c//dtd html 4.0 transitional//en\">",
    "<html><head><title>",
    "February 2000",
    "</title></head><body text=\"#000000\" bgcolor=\"#FFFFFF\">",
    "<b><font size=+2>",
    "February 2000",
    "</font></b><br>",
    "<hr SIZE=1 NOSHADE WIDTH=\"100%\">",
};

// A day with no recurrence, no note, not red and no Moon picture: 14 lines.
QStringList PlainDay(int d, const QString& weekday) {
  // Index 3 holds the day number and 5 the weekday. Index 7 is the `</td>` that closes the first
  // cell, which is where callers insert a Moon picture. The second cell is empty, where recurring
  // days would go, and so is the third, where note lines would go.
  return {"<table COLS=3 WIDTH=\"100%\" ><tr ALIGN=LEFT>",
          "<td WIDTH=\"20%\">",
          "<b><font size=+2>",
          QString::number(d),
          "</font></b>&nbsp;<font size=-1>",
          weekday,
          "</font>",
          "</td>",
          "<td WIDTH=\"40%\">",
          "</td>",
          "<td WIDTH=\"40%\">",
          "</td>",
          "</tr></table>",
          "<hr SIZE=1 NOSHADE WIDTH=\"100%\">"};
}

// A Sunday without anything else: four lines more than a plain day.
QStringList RedDay(int d) {
  // A red font wraps both the date and the empty second cell. Index 9 is the `</td>` after the
  // first cell's red font closes, so a picture inserted there sits outside the red.
  return {"<table COLS=3 WIDTH=\"100%\" ><tr ALIGN=LEFT>",
          "<td WIDTH=\"20%\">",
          "<font color=\"#FF0000\">",
          "<b><font size=+2>",
          QString::number(d),
          "</font></b>&nbsp;<font size=-1>",
          "Sunday",
          "</font>",
          "</font>",
          "</td>",
          "<td WIDTH=\"40%\">",
          "<font color=\"#FF0000\">",
          "</font>",
          "</td>",
          "<td WIDTH=\"40%\">",
          "</td>",
          "</tr></table>",
          "<hr SIZE=1 NOSHADE WIDTH=\"100%\">"};
}

// The whole page, line by line. February 2000 has 29 days and starts on a Tuesday, so its Sundays
// are the 6th, 13th, 20th and 27th. The 21st is a Monday but is drawn red because of its fixed
// holiday. The 14th's entry is italic but not red.
QStringList ExpectedFebruary2000() {
  const QStringList weekdays = {"Tuesday",  "Wednesday", "Thursday", "Friday",
                                "Saturday", "Sunday",    "Monday"};
  QStringList page = Head;
  for (int d = 1; d <= 29; ++d) {
    // The weekday is found from the day's offset from Tuesday the 1st. For example, d = 14 gives
    // 13 % 7 = 6, which is Monday.
    const QString weekday = weekdays[(d - 1) % 7];
    if (d == 5) {
      page << "<table COLS=3 WIDTH=\"100%\" ><tr ALIGN=LEFT>"
           << "<td WIDTH=\"20%\">"
           << "<b><font size=+2>"
           << "5"
           << "</font></b>&nbsp;<font size=-1>"
           << "Saturday"
           << "</font>"
           << "&nbsp;<IMG SRC=\"new.jpg\">"
           << "</td>"
           << "<td WIDTH=\"40%\">"
           << "</td>"
           << "<td WIDTH=\"40%\">"
           << "</td>"
           << "</tr></table>"
           << "<hr SIZE=1 NOSHADE WIDTH=\"100%\">";
    } else if (d == 10) {
      // The note fills the third cell, one small-font line each. The empty second line still gets
      // its own pair of font tags, and the last line appears exactly as typed in the fixture.
      page << "<table COLS=3 WIDTH=\"100%\" ><tr ALIGN=LEFT>"
           << "<td WIDTH=\"20%\">"
           << "<b><font size=+2>"
           << "10"
           << "</font></b>&nbsp;<font size=-1>"
           << "Thursday"
           << "</font>"
           << "</td>"
           << "<td WIDTH=\"40%\">"
           << "</td>"
           << "<td WIDTH=\"40%\">"
           << "<font size=-1>"
           << "one"
           << "</font><br>"
           << "<font size=-1>"
           << ""
           << "</font><br>"
           << "<font size=-1>"
           << "a < b & <i>c</i>"
           << "</font><br>"
           << "</td>"
           << "</tr></table>"
           << "<hr SIZE=1 NOSHADE WIDTH=\"100%\">";
    } else if (d == 12 || d == 19) {
      QStringList day = PlainDay(d, weekday);
      // The picture is inserted before the `</td>` that closes the first cell, which gives the
      // same lines as the 5th is written out in full.
      day.insert(7, d == 12 ? "&nbsp;<IMG SRC=\"fq.jpg\">" : "&nbsp;<IMG SRC=\"full.jpg\">");
      page << day;
    } else if (d == 14) {
      page << "<table COLS=3 WIDTH=\"100%\" ><tr ALIGN=LEFT>"
           << "<td WIDTH=\"20%\">"
           << "<b><font size=+2>"
           << "14"
           << "</font></b>&nbsp;<font size=-1>"
           << "Monday"
           << "</font>"
           << "</td>"
           << "<td WIDTH=\"40%\">"
           << "<i><font size=-1>"
           << "Valentine"
           << "</font></i><br>"
           << "</td>"
           << "<td WIDTH=\"40%\">"
           << "</td>"
           << "</tr></table>"
           << "<hr SIZE=1 NOSHADE WIDTH=\"100%\">";
    } else if (d == 21) {
      // The holiday is drawn red in both the date cell and the recurring-day cell. Its name
      // appears without the quotes it has in the ini line.
      page << "<table COLS=3 WIDTH=\"100%\" ><tr ALIGN=LEFT>"
           << "<td WIDTH=\"20%\">"
           << "<font color=\"#FF0000\">"
           << "<b><font size=+2>"
           << "21"
           << "</font></b>&nbsp;<font size=-1>"
           << "Monday"
           << "</font>"
           << "</font>"
           << "</td>"
           << "<td WIDTH=\"40%\">"
           << "<font color=\"#FF0000\">"
           << "<i><font size=-1>"
           << "Day off"
           << "</font></i><br>"
           << "</font>"
           << "</td>"
           << "<td WIDTH=\"40%\">"
           << "</td>"
           << "</tr></table>"
           << "<hr SIZE=1 NOSHADE WIDTH=\"100%\">";
    } else if (d == 27) {
      QStringList day = RedDay(27);
      // The 27th is a Sunday, so its picture goes after the red font closes, at index 9 rather
      // than 7.
      day.insert(9, "&nbsp;<IMG SRC=\"lq.jpg\">");
      page << day;
    } else if (weekday == "Sunday") {
      page << RedDay(d);
    } else {
      page << PlainDay(d, weekday);
    }
  }
  page << "</body></html>";
  return page;
}

QStringList LinesOfFile(const std::string& bytes) {
  // Because the file ends in CR LF, the split gives one empty string after the last real line.
  return QString::fromStdString(bytes).split("\r\n");
}

}  // namespace

class HtmlExportTest : public QObject {
  Q_OBJECT

  std::unique_ptr<FormFixture> fx;

  TForm1& StartFebruary2000() {
    // From the expected page, the first entry lands on the 14th without red and the second on the
    // 21st in red.
    fx->folder.Write("Almaquin.ini", FormFixture::CrLf({"14020=Valentine", "21021=\"Day off\""}));
    // The section heads the note shown on the 10th. Each of its lines is a tab followed by the
    // text, and the second line is empty.
    fx->folder.Write("Aq2000.dat",
                     FormFixture::CrLf({"[1002]", "\tone", "\t", "\ta < b & <i>c</i>"}));
    // Starting on 3 February 2000 selects February, so the export writes February2000.htm.
    TForm1& form = fx->Start(QDate(2000, 2, 3));
    // The fixture's Moon values are set only after the form has started, just before the export.
    SetFebruary2000Moon();
    return form;
  }

 private slots:
  // Each test function gets a fresh fixture and folder, dropped again in cleanup.
  void init() { fx = std::make_unique<FormFixture>(); }
  void cleanup() { fx.reset(); }

  void pageOfAFixtureMonth() {
    TForm1& form = StartFebruary2000();
    form.exhtml->trigger();
    const std::string bytes = fx->folder.Read("February2000.htm");
    QVERIFY(bytes.ends_with("</body></html>\r\n"));
    // The CR and LF counts are equal, so no line ends in a bare LF.
    QCOMPARE(std::count(bytes.begin(), bytes.end(), '\n'),
             std::count(bytes.begin(), bytes.end(), '\r'));
    QStringList lines = LinesOfFile(bytes);
    QCOMPARE(lines.takeLast(), QString());  // after the last CR LF
    const QStringList expected = ExpectedFebruary2000();
    // Lines are compared up to the shorter list first, so a mismatch reports the first differing
    // line before the count check.
    for (int i = 0; i < std::min(lines.size(), expected.size()); ++i) {
      QVERIFY2(
          lines[i] == expected[i],
          qPrintable(
              QString("line %1: \"%2\", expected \"%3\"").arg(i + 1).arg(lines[i], expected[i])));
    }
    QCOMPARE(lines.size(), expected.size());
    // The export opens the page it wrote exactly once, by its full path in the fixture's folder.
    QCOMPARE(fx->opened,
             std::vector<QString>{QString::fromStdString(fx->folder.Dir()) + "February2000.htm"});
  }

  void oneTablePerDay_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("tables");
    // There is one table per day: 2000 is a leap year, being divisible by 400, while 1900,
    // divisible by 100 only, is not.
    QTest::newRow("February 2000") << 2000 << 29;
    QTest::newRow("February 2001") << 2001 << 28;
    QTest::newRow("February 1900") << 1900 << 28;
  }
  void oneTablePerDay() {
    QFETCH(int, year);
    QFETCH(int, tables);
    TForm1& form = fx->Start(QDate(2000, 2, 3));
    SelectDate(1, 2, year);
    form.ExportMonthHtml();
    const std::string name = "February" + std::to_string(year) + ".htm";
    // Every day's table opens with a line containing `<table COLS=3`, so the count equals the
    // number of days.
    QCOMPARE(LinesOfFile(fx->folder.Read(name)).filter("<table COLS=3").size(), tables);
  }

  void exportAgainShowsSavedNotesOnly() {
    TForm1& form = StartFebruary2000();
    form.ExportMonthHtml();
    SelectDate(3, 2, 2000);
    form.UpdateDisplay();
    form.Memo2->setPlainText("saved");
    // This clicks the button with the hint "Save note changes". The text typed afterwards is left
    // unsaved.
    form.SpeedButton1->click();
    form.Memo2->setPlainText("not saved");
    form.ExportMonthHtml();
    const QStringList lines = LinesOfFile(fx->folder.Read("February2000.htm"));
    // `contains` matches whole lines, so only a note line that is exactly "saved" counts.
    QVERIFY(lines.contains("saved"));
    QVERIFY(!lines.contains("not saved"));
    // Each of the two exports opens the page once.
    QCOMPARE(fx->opened.size(), size_t{2});
  }

  void failedWriteOpensNothing() {
    TForm1& form = StartFebruary2000();
    // A directory at the page's path makes writing the file fail.
    std::filesystem::create_directory(fx->folder.File("February2000.htm"));
    ModalWatcher watcher;
    form.ExportMonthHtml();
    QCOMPARE(watcher.Seen.size(), size_t{1});
    QCOMPARE(watcher.Seen[0].Title, QStringLiteral("Error"));
    QVERIFY2(watcher.Seen[0].Text.contains("February2000.htm"), qPrintable(watcher.Seen[0].Text));
    // A failed write opens no page.
    QVERIFY(fx->opened.empty());
  }
};

QTEST_MAIN(HtmlExportTest)
#include "html_export_test.moc"
