// The month grid: the drawing of MonthBitmap, the hit test, the navigation bounds and the
// select-year dialog.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "form_fixture.h"
#include "grid_cells.h"
#include "pictures.h"
#include "select_year_dialog.h"

namespace {

// Pale grey that the tests expect on the inner grid lines and also on today's shaded cell, so both
// kinds of check compare against this one colour.
const QColor GridColor(231, 235, 231);

// August 1999 begins on a Sunday, so day d sits in column (d - 1) % 7.
QPoint AugustCell(int d) {
  // Cells are 22 pixels wide and 21 high, and the first row starts at y = 42, below the 21-row
  // title and the 21-row letter band; for example, the 10th gives column 9 % 7 = 2 and row 9 / 7 =
  // 1, so its corner is (44, 63).
  return {22 * ((d - 1) % 7), 42 + 21 * ((d - 1) / 7)};
}
// The day number's area: three pixels in, one line of 8-point text.
QRect NumberArea(QPoint cell) {
  return {cell.x() + 3, cell.y(), 17, 14};
}

// Odd codes draw no marker: only the days given get one.
void SetMoonCodes(std::initializer_list<std::pair<int, int>> days) {
  // Filling with 1 first makes every day odd, so no day has a marker; the listed pairs then
  // overwrite single entries, indexed by the day number itself.
  Selection.MoonPhaseTable.fill(1);
  for (auto [day, code] : days) Selection.MoonPhaseTable[day] = code;
}

// The longest run of dark pixels on one row of the area.
int LongestDarkRun(const LogicalImage& image, QRect area) {
  // An underline shows up as one long horizontal dark run, longer than any stroke of the digits.
  // The run count starts again on every row and on every light pixel.
  int longest = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    int run = 0;
    for (int x = area.left(); x <= area.right(); ++x) {
      run = IsDark(image.At(x, y)) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

// How much darker than white the area is, summed over its pixels.
int Ink(const LogicalImage& image, QRect area) {
  // Bolder text adds ink. Each pixel adds between 0 (white) and 255 (black), so an area the size
  // of NumberArea stays far below the int limit.
  int ink = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ink += 255 - image.At(x, y).lightness();
  return ink;
}

}  // namespace

// QtTest calls each private slot as a test, with init before it and cleanup after it, once for
// every data row.
class MonthGridTest : public QObject {
  Q_OBJECT

  std::unique_ptr<FormFixture> fx;

  // August 1999, today the 10th (a Tuesday); the 11th is a fixed holiday.
  TForm1& StartAugust1999() {
    // The ini is written before Start so that it is already in the folder when the form starts;
    // the CrLf helper joins the lines with CR LF.
    fx->folder.Write("Almaquin.ini",
                     FormFixture::CrLf({"CalSnd=cal.wav", "TBarSnd=tbar.wav", "11081=Holiday"}));
    TForm1& form = fx->Start(QDate(1999, 8, 10));
    // Set after Start and followed by a redraw, so the bitmap that every test sees carries no moon
    // markers.
    SetMoonCodes({});
    form.UpdateDisplay();
    return form;
  }

 private slots:
  // A new fixture for every test function and every data row.
  void init() { fx = std::make_unique<FormFixture>(); }
  void cleanup() { fx.reset(); }

  void bitmapIsDrawnAtTheScreenRatio() {
    TForm1& form = StartAugust1999();
    QCOMPARE(form.PaintBox1->size(), QSize(154, 168));
    QCOMPARE(form.MonthBitmap().devicePixelRatio(), form.devicePixelRatioF());
    // The bitmap holds device pixels: at a ratio of 2 the 154 × 168 box needs a 308 × 336 bitmap.
    QCOMPARE(form.MonthBitmap().size(), QSize(154, 168) * form.devicePixelRatioF());
  }

  void bitmapShowsTheMonth() {
    TForm1& form = StartAugust1999();
    const LogicalImage grid(form.MonthBitmap());
    const QColor band = form.palette().color(QPalette::Active, QPalette::Highlight);
    const QColor letters = form.palette().color(QPalette::Active, QPalette::HighlightedText);

    // Title: centred, black, in the first 21 rows only.
    int left = 154, right = -1;
    // Scans the 21 title rows for the leftmost and rightmost dark pixels. The right margin is 153
    // - right, and the title counts as centred when the two margins differ by at most 3.
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 154; ++x)
        if (IsDark(grid.At(x, y))) left = std::min(left, x), right = std::max(right, x);
    QVERIFY(right > left + 40);
    QVERIFY2(std::abs(left - (153 - right)) <= 3, "title centred");

    // The letter band with the caption colours, its letters in each column.
    QCOMPARE(grid.At(0, 21), band);
    // The band fills rows 21 to 41 across the whole width. The white pixels at rows 20 and 42
    // bound it above and below.
    QCOMPARE(grid.At(153, 41), band);
    QCOMPARE(grid.At(0, 20), QColor(Qt::white));
    QCOMPARE(grid.At(0, 42), QColor(Qt::white));
    for (int column = 0; column < 7; ++column) {
      // Each 22-pixel column must hold more than 3 pixels whose lightness is closer to the text
      // colour than to the band colour, which also allows for smoothed letter edges.
      QVERIFY(grid.Count({22 * column, 21, 22, 21}, [&](QColor c) {
        return c != band && std::abs(c.lightness() - letters.lightness()) <
                                std::abs(c.lightness() - band.lightness());
      }) > 3);
    }

    // Grid lines inside only.
    QCOMPARE(grid.At(20, 63), GridColor);
    // The last three checks are on the top row, the right column and the bottom edge, where no
    // line may be drawn.
    QCOMPARE(grid.At(20, 147), GridColor);
    QCOMPARE(grid.At(22, 60), GridColor);
    QCOMPARE(grid.At(132, 160), GridColor);
    QCOMPARE(grid.At(20, 42), QColor(Qt::white));
    QCOMPARE(grid.At(153, 100), QColor(Qt::white));
    QCOMPARE(grid.At(150, 167), QColor(Qt::white));

    // Sunday 1st and holiday 11th red; Thursday 12th black.
    QVERIFY(grid.Count(NumberArea(AugustCell(1)), IsRed) > 5);
    QVERIFY(grid.Count(NumberArea(AugustCell(11)), IsRed) > 5);
    QCOMPARE(grid.Count(NumberArea(AugustCell(12)), IsRed), 0);
    QVERIFY(grid.Count(NumberArea(AugustCell(12)), IsDark) > 5);

    // Today's cell shaded, its neighbour not.
    QCOMPARE(grid.At(AugustCell(10).x() + 1, AugustCell(10).y() + 19), GridColor);
    QCOMPARE(grid.At(AugustCell(10).x() + 20, AugustCell(10).y() + 19), GridColor);
    QCOMPARE(grid.At(AugustCell(12).x() + 1, AugustCell(12).y() + 19), QColor(Qt::white));
  }

  void todayIsShadedOnlyInTodaysMonth() {
    TForm1& form = StartAugust1999();
    const QPoint todaysPlace(45, 82);  // bottom left of the cell of 10 August 1999
    auto shaded = [&](QPoint at) {
      return LogicalImage(form.MonthBitmap()).At(at.x(), at.y()) == GridColor;
    };
    QVERIFY(shaded(todaysPlace));
    // September 1999 starts on a Wednesday, so the 10th is at position 12: row 1, column 5, with
    // corner (110, 63). (111, 81) lies inside that cell.
    form.NextMonth();  // September 1999: the 10th is a Friday, in column 5
    QVERIFY(!shaded(todaysPlace));
    QVERIFY(!shaded({111, 81}));
    // August 2000 has the same month number as today but a different year, so it must not be
    // shaded.
    form.NextYear();
    form.PreviousMonth();  // August 2000
    QVERIFY(!shaded(todaysPlace));
    // The shading comes back although the 1st, not the 10th, is selected: it depends on the month
    // shown, not on the selected day.
    form.PreviousYear();  // August 1999, the 1st selected
    QVERIFY(shaded(todaysPlace));
  }

  void boldSelectedUnderlinedNoteAndMarker() {
    TForm1& form = StartAugust1999();
    const QRect twelve = NumberArea(AugustCell(12));
    // The baseline is drawn with the 13th selected, so the 12th appears in plain weight; once the
    // 12th is selected it must carry at least 10% more ink.
    SelectDate(13, 8, 1999);
    form.UpdateDisplay();
    const LogicalImage plain(form.MonthBitmap());
    SelectDate(12, 8, 1999);
    form.UpdateDisplay();
    QVERIFY2(Ink(LogicalImage(form.MonthBitmap()), twelve) > Ink(plain, twelve) * 1.1,
             "the selected day is bold");

    SelectDate(13, 8, 1999);
    // MonthFirstIndex + 11 is the 12th, since the 1st is at offset 0. The 13th stays selected so
    // that bold text does not mix with the underline.
    DayNotes[Selection.MonthFirstIndex + 11] = NoteStct{1, "note"};
    form.UpdateDisplay();
    QVERIFY2(LongestDarkRun(LogicalImage(form.MonthBitmap()), twelve) >
                 LongestDarkRun(plain, twelve) + 3,
             "a day with a note is underlined");

    // Full moon on the 12th: marker 2 at the number's corner + (7, 9).
    SetMoonCodes({{12, 4}});
    form.UpdateDisplay();
    const LogicalImage grid(form.MonthBitmap());
    const QImage marker = form.ImageList4[2].toImage();
    const qreal r = grid.Ratio();
    // The 12th's cell is at (88, 63), so the marker's top left is (98, 72) in logical pixels,
    // multiplied by the ratio to reach device pixels.
    const QPoint at = (AugustCell(12) + QPoint(3 + 7, 9)) * r;
    int opaque = 0;
    for (int y = 0; y < marker.height(); ++y)
      for (int x = 0; x < marker.width(); ++x) {
        const QColor m = marker.pixelColor(x, y);
        // Only fully opaque marker pixels are compared, because blended edge pixels depend on the
        // background.
        if (m.alpha() != 255) continue;
        ++opaque;
        QCOMPARE(grid.Device().pixelColor(at.x() + x, at.y() + y), m);
      }
    // Guards against a nearly empty marker, which would make the loop above check nothing.
    QVERIFY(opaque > 4);
    // No marker on odd codes: the same place of the 13th stays white.
    QCOMPARE(grid.At(AugustCell(13).x() + 18, AugustCell(13).y() + 17), QColor(Qt::white));
  }

  void paintingOnlyCopiesTheBitmap() {
    TForm1& form = StartAugust1999();
    const QImage before = form.MonthBitmap().toImage();
    // The note changes without UpdateDisplay, so a paint that redrew the month would differ from
    // the saved bitmap.
    DayNotes[Selection.MonthFirstIndex].HasNote = 1;  // not drawn until the next UpdateDisplay
    QPixmap shown(form.PaintBox1->size() * form.devicePixelRatioF());
    shown.setDevicePixelRatio(form.devicePixelRatioF());
    form.PaintBox1->render(&shown);
    // The rendered pixmap may use a different pixel format, so it is converted before the
    // comparison.
    QCOMPARE(shown.toImage().convertToFormat(before.format()), before);
  }

  // Every pixel of every cell leads back to the cell it was drawn at, and the pixels just
  // outside the six rows to none.
  void cellsAndHitTestAgree_data() {
    QTest::addColumn<int>("position");
    for (int position = 0; position < CellCount; ++position)
      QTest::newRow(qPrintable(
          QStringLiteral("row %1 column %2").arg(position / 7 + 1).arg(position % 7 + 1)))
          << position;
  }
  void cellsAndHitTestAgree() {
    QFETCH(int, position);
    const QPoint corner = CellCorner(position);
    for (int dy = 0; dy < RowHeight; ++dy)
      for (int dx = 0; dx < CellWidth; ++dx) QCOMPARE(CellAt(corner + QPoint(dx, dy)), position);
    // Only the edges of the outer cells are checked: above the first row, below the last row and
    // to the right of the last column.
    if (position < 7) QCOMPARE(CellAt(corner - QPoint(0, 1)), -1);
    if (position >= CellCount - 7) QCOMPARE(CellAt(corner + QPoint(0, RowHeight)), -1);
    if (position % 7 == 6) QCOMPARE(CellAt(corner + QPoint(CellWidth, 0)), -1);
  }

  void hitTest_data() {
    QTest::addColumn<int>("month");  // of 1999
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("day");  // 0: nothing selected
    // August 1999 starts in column 0, October 1999 in column 5 (a Friday).
    QTest::newRow("left edge of day 1") << 8 << 0 << 42 << 1;
    // Day 1 covers x 0–21 and y 42–62, so (21, 62) is its last pixel.
    QTest::newRow("bottom right of day 1") << 8 << 21 << 62 << 1;
    QTest::newRow("day 2") << 8 << 22 << 42 << 2;
    QTest::newRow("last day") << 8 << 50 << 130 << 31;
    // The 31st is at row 4, column 2 (x 44–65), so x = 66 falls in the empty column 3.
    QTest::newRow("after the last day") << 8 << 66 << 130 << 0;
    QTest::newRow("empty last row") << 8 << 153 << 167 << 0;
    QTest::newRow("title") << 8 << 77 << 5 << 0;
    QTest::newRow("letter band") << 8 << 77 << 30 << 0;
    // With the 1st at position 5, x = 110 is column 5 and x = 109 is column 4, which is empty.
    QTest::newRow("first day after five empty cells") << 10 << 110 << 42 << 1;
    QTest::newRow("empty cell before the 1st") << 10 << 109 << 42 << 0;
    // Position 7 holds day 7 - 5 + 1 = 3, and position 35 in the sixth row (y = 147) holds 35 - 5
    // + 1 = 31.
    QTest::newRow("second row starts at day 3") << 10 << 0 << 63 << 3;
    QTest::newRow("sixth row") << 10 << 0 << 147 << 31;
  }
  void hitTest() {
    QFETCH(int, month);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, day);
    TForm1& form = StartAugust1999();
    SelectDate(15, month, 1999);
    form.UpdateDisplay();
    // Cleared so that only the click's sound is recorded.
    fx->player.Played.clear();
    QTest::mouseClick(form.PaintBox1, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    // A click that hits no day keeps the 15th selected and plays nothing.
    QCOMPARE(Selection.SelDay, day == 0 ? 15 : day);
    QCOMPARE(Selection.SelMonth, month);
    QCOMPARE(fx->player.Played,
             day == 0 ? std::vector<std::string>{} : std::vector<std::string>{"cal.wav"});
  }

  void clickOnTheSelectedDayReloadsTheNote() {
    TForm1& form = StartAugust1999();
    // Typing makes the note dirty. Clicking the day that is already selected (the 10th) loads its
    // stored note again, which is empty, and the typed text is lost.
    QTest::keyClicks(form.Memo2, "typed");
    QVERIFY(!form.NoteClean);
    const QPoint today = AugustCell(10) + QPoint(5, 5);
    QTest::mouseClick(form.PaintBox1, Qt::LeftButton, Qt::NoModifier, today);
    QVERIFY(form.NoteClean);
    QCOMPARE(form.Memo2->toPlainText(), QString());
    QCOMPARE(fx->player.Played, std::vector<std::string>{"cal.wav"});
  }

  void navigation_data() {
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QDate>("to");
    // Moving by a month or a year always lands on the 1st, so 31 January and 29 February never
    // need clamping.
    QTest::newRow("next month from 31 January") << QDate(2001, 1, 31) << "fm" << QDate(2001, 2, 1);
    QTest::newRow("next year from 29 February") << QDate(2000, 2, 29) << "fy" << QDate(2001, 2, 1);
    QTest::newRow("next month from December") << QDate(1999, 12, 15) << "fm" << QDate(2000, 1, 1);
    QTest::newRow("previous month from January")
        << QDate(2000, 1, 15) << "bm" << QDate(1999, 12, 1);
    QTest::newRow("previous year") << QDate(2000, 5, 15) << "by" << QDate(1999, 5, 1);
    // At the ends of the range from 1583 to 9999 the command leaves the date alone, but a step
    // that stays inside the range, such as March 1583 back to February, still works.
    QTest::newRow("next month in December 9999")
        << QDate(9999, 12, 15) << "fm" << QDate(9999, 12, 15);
    QTest::newRow("next year in 9999") << QDate(9999, 3, 15) << "fy" << QDate(9999, 3, 15);
    QTest::newRow("previous month in January 1583")
        << QDate(1583, 1, 15) << "bm" << QDate(1583, 1, 15);
    QTest::newRow("previous year in 1583") << QDate(1583, 3, 15) << "by" << QDate(1583, 3, 15);
    QTest::newRow("previous month in March 1583")
        << QDate(1583, 3, 15) << "bm" << QDate(1583, 2, 1);
    // "now" goes back to the fixture's today whatever date is shown.
    QTest::newRow("today") << QDate(1583, 3, 15) << "now" << QDate(1999, 8, 10);
  }
  void navigation() {
    QFETCH(QDate, from);
    QFETCH(QString, command);
    QFETCH(QDate, to);
    TForm1& form = StartAugust1999();
    SelectDate(from.day(), from.month(), from.year());
    form.UpdateDisplay();
    const QString captionBefore = form.windowTitle();
    form.findChild<QAction*>(command)->trigger();
    QCOMPARE(QDate(Selection.SelYear, Selection.SelMonth, Selection.SelDay), to);
    // When nothing moves, the caption must stay as it was; otherwise it must equal the new
    // WindowCaption.
    if (to == from)
      QCOMPARE(form.windowTitle(), captionBefore);
    else
      QCOMPARE(form.windowTitle(), QString::fromStdString(Selection.WindowCaption));
    QVERIFY(fx->player.Played.empty());  // menu commands play nothing
  }

  void selectYear_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QDate>("to");
    // An accepted year moves to 1 August of that year. Rejected or cancelled entries, and the year
    // already shown, leave 15 August 1999 untouched.
    QTest::newRow("2000") << "2000" << true << QDate(2000, 8, 1);
    QTest::newRow("9999") << "9999" << true << QDate(9999, 8, 1);
    QTest::newRow("1582 is too early") << "1582" << true << QDate(1999, 8, 15);
    QTest::newRow("10000 is too late") << "10000" << true << QDate(1999, 8, 15);
    QTest::newRow("a word") << "year" << true << QDate(1999, 8, 15);
    QTest::newRow("empty") << "" << true << QDate(1999, 8, 15);
    QTest::newRow("the year shown: no redraw") << "1999" << true << QDate(1999, 8, 15);
    QTest::newRow("cancel") << "2000" << false << QDate(1999, 8, 15);
  }
  void selectYear() {
    QFETCH(QString, entry);
    QFETCH(bool, ok);
    QFETCH(QDate, to);
    TForm1& form = StartAugust1999();
    SelectDate(15, 8, 1999);
    form.UpdateDisplay();
    ModalWatcher watcher;
    QString editAfterOk;
    // The callback runs while the dialog is open: it checks that the edit starts empty, fills it,
    // then closes the dialog with OK or Cancel.
    watcher.Then([&](QWidget* modal) {
      auto* dialog = qobject_cast<TSyDlg*>(modal);
      QVERIFY(dialog != nullptr);
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Select year"));
      QCOMPARE(dialog->Edit1->text(), QString());
      dialog->Edit1->setText(entry);
      QTest::mouseClick(ok ? dialog->OKBtn : dialog->CancelBtn, Qt::LeftButton);
    });
    form.ToolButton7->click();
    QCOMPARE(watcher.Seen.size(), size_t{1});
    QCOMPARE(QDate(Selection.SelYear, Selection.SelMonth, Selection.SelDay), to);
    // The toolbar sound plays on every row, even on Cancel.
    QCOMPARE(fx->player.Played, std::vector<std::string>{"tbar.wav"});
  }

  void selectYearDialog_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("editAfter");
    QTest::newRow("in range") << "2000" << 2000 << "2000";
    QTest::newRow("first year") << "1583" << 1583 << "1583";
    QTest::newRow("out of range puts the old year back") << "1582" << 1999 << "1999";
    QTest::newRow("not a number puts the old year back") << "12a" << 1999 << "1999";
  }
  void selectYearDialog() {
    QFETCH(QString, entry);
    QFETCH(int, year);
    QFETCH(QString, editAfter);
    int chosen = 1999;
    // The dialog is given chosen as a variable and writes the year back into it.
    TSyDlg dialog(nullptr, chosen);
    QCOMPARE(dialog.size(), QSize(273, 109));
    QCOMPARE(dialog.Edit1->geometry(), QRect(24, 24, 81, 21));
    QCOMPARE(dialog.OKBtn->geometry(), QRect(188, 8, 75, 21));
    QCOMPARE(dialog.CancelBtn->geometry(), QRect(188, 38, 75, 21));
    QVERIFY(dialog.OKBtn->isDefault());
    QCOMPARE(dialog.Label1->text(), QStringLiteral("Valid range is between 1583\nand 9999"));
    dialog.Edit1->setText(entry);
    // An out-of-range or non-numeric entry leaves chosen at 1999 and writes that year back into
    // the edit. The dialog still ends as Accepted in every row.
    dialog.OKBtnClick();
    QCOMPARE(chosen, year);
    QCOMPARE(dialog.Edit1->text(), editAfter);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
  }
};

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(MonthGridTest)
#include "month_grid_test.moc"
