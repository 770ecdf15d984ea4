// The main window under a dark palette (the desktop's dark or high-contrast scheme): every
// text is measured on the rendered window against the background it stands on, and must
// read (a contrast of 4.5:1 at least); Sundays and holidays stay apart from other days.
// Under the light palette the design's colours stay exactly as they are.
#include <QStyleFactory>
#include <QTest>
#include <QTextBlock>
#include <map>

#include "colours.h"
#include "form_fixture.h"
#include "grid_cells.h"

namespace {

QPalette DarkPalette(QColor window, QColor base, QColor text, QColor highlight,
                     QColor highlightedText) {
  QPalette palette;
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Window, window);
    palette.setColor(group, QPalette::WindowText, text);
    palette.setColor(group, QPalette::Base, base);
    palette.setColor(group, QPalette::AlternateBase, window);
    palette.setColor(group, QPalette::Text, text);
    palette.setColor(group, QPalette::Button, window);
    palette.setColor(group, QPalette::ButtonText, text);
    palette.setColor(group, QPalette::Highlight, highlight);
    palette.setColor(group, QPalette::HighlightedText, highlightedText);
  }
  return palette;
}

// The colour most pixels of the area have: what the text stands on.
QColor BackgroundOf(const QImage& image, QRect area) {
  std::map<QRgb, int> counts;
  area &= image.rect();
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
  return QColor(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                  return a.second < b.second;
                })->first);
}

// The text's colour: the pixel of the area that stands out most from the background (the
// middle of a stroke, where smoothing leaves the colour whole).
QColor InkOf(const QImage& image, QRect area, const QColor& background) {
  QColor ink = background;
  area &= image.rect();
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (ContrastRatio(c, background) > ContrastRatio(ink, background)) ink = c;
    }
  return ink;
}

struct Measure {
  QColor Ink, Background;
  double Contrast() const { return ContrastRatio(Ink, Background); }
};

Measure MeasureText(const QImage& image, QRect area) {
  const QColor background = BackgroundOf(image, area);
  return {InkOf(image, area, background), background};
}

QString Said(const char* what, const Measure& m) {
  return QStringLiteral("%1: %2 on %3 is %4:1")
      .arg(QLatin1String(what), m.Ink.name(), m.Background.name())
      .arg(m.Contrast(), 0, 'f', 2);
}

bool IsReddish(const QColor& c) {
  return c.red() > c.green() + 60 && c.red() > c.blue() + 60;
}

}  // namespace

class PaletteColoursTest : public QObject {
  Q_OBJECT

  std::unique_ptr<FormFixture> fx;
  QPalette lightPalette_;

  // August 1999, today the 10th; the 11th a fixed holiday with a note, the 12th a note
  // that the reminders list.
  TForm1& StartAugust1999() {
    fx->folder.Write("Almaquin.ini", FormFixture::CrLf({"11081=Holiday"}));
    fx->folder.Write("Aq1999.dat",
                     FormFixture::CrLf({"[1108]", "\tparade", "[1208]", "\tdentist"}));
    TForm1& form = fx->Start(QDate(1999, 8, 10));
    for (int d = 1; d <= 31; ++d) Selection.MoonPhaseTable[d] = 1;  // no quarter marks
    form.UpdateDisplay();
    return form;
  }

 private slots:
  void initTestCase() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    lightPalette_ = QApplication::palette();
  }
  void init() { fx = std::make_unique<FormFixture>(); }
  void cleanup() {
    fx.reset();
    QApplication::setPalette(lightPalette_);
  }

  void everyTextReadsOnADarkPalette_data() {
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("Fusion's dark scheme") << DarkPalette(
        QColor(53, 53, 53), QColor(0x3D, 0x3D, 0x3D), Qt::white, QColor(42, 130, 218), Qt::white);
    QTest::newRow("high contrast, white on black")
        << DarkPalette(Qt::black, Qt::black, Qt::white, QColor(0, 255, 255), Qt::black);
    QTest::newRow("a blue-grey dark scheme, light band")
        << DarkPalette(QColor(42, 46, 50), QColor(27, 30, 32), QColor(252, 252, 252),
                       QColor(61, 174, 233), QColor(252, 252, 252));
  }
  void everyTextReadsOnADarkPalette() {
    QFETCH(QPalette, palette);
    QApplication::setPalette(palette);
    TForm1& form = StartAugust1999();
    const QImage grid = form.MonthBitmap().toImage();
    QCOMPARE(form.MonthBitmap().devicePixelRatio(), 1.0);

    // The month is no white block in a dark window.
    const Measure title = MeasureText(grid, {0, 0, TForm1::GridWidth, RowHeight});
    QVERIFY2(title.Background.lightness() < 128, qPrintable(Said("title", title)));
    QVERIFY2(title.Contrast() >= ReadableContrast, qPrintable(Said("title", title)));
    const Measure letters = MeasureText(grid, {0, BandTop, TForm1::GridWidth, DaysTop - BandTop});
    QVERIFY2(letters.Contrast() >= ReadableContrast, qPrintable(Said("weekday letters", letters)));

    // Every day, on its own cell (today's shaded one too); Sundays and the holiday red.
    for (int d = 1; d <= 31; ++d) {
      const QRect cell(CellCorner(d - 1) + QPoint(1, 1), QSize(CellWidth - 1, RowHeight - 1));
      const Measure day = MeasureText(grid, cell);
      const QByteArray what = QByteArray("day ") + QByteArray::number(d);
      QVERIFY2(day.Contrast() >= ReadableContrast, qPrintable(Said(what.constData(), day)));
      const bool red = d % 7 == 1 || d == 11;  // 1 August 1999 was a Sunday
      QVERIFY2(IsReddish(day.Ink) == red, qPrintable(Said(what.constData(), day)));
    }

    // The day panel: the holiday's name, the saved note, the note being changed, and the
    // reminders' heading and line.
    fx->form->PaintBox1MouseDown(Qt::LeftButton, {}, CellCorner(10).x() + 5,
                                 CellCorner(10).y() + 5);
    QCOMPARE(Selection.SelDay, 11);
    const Measure holiday =
        MeasureText(form.Memo3->viewport()->grab().toImage(), form.Memo3->viewport()->rect());
    QVERIFY2(holiday.Contrast() >= ReadableContrast, qPrintable(Said("holiday name", holiday)));
    QVERIFY2(IsReddish(holiday.Ink), qPrintable(Said("holiday name", holiday)));
    const Measure saved =
        MeasureText(form.Memo2->viewport()->grab().toImage(), form.Memo2->viewport()->rect());
    QVERIFY2(saved.Contrast() >= ReadableContrast, qPrintable(Said("saved note", saved)));
    form.Memo2->moveCursor(QTextCursor::End);
    form.Memo2->insertPlainText(QStringLiteral(" today"));
    QVERIFY(!form.SpeedButton1->isHidden());
    const Measure changed =
        MeasureText(form.Memo2->viewport()->grab().toImage(), form.Memo2->viewport()->rect());
    QVERIFY2(changed.Contrast() >= ReadableContrast, qPrintable(Said("changed note", changed)));
    QVERIFY2(changed.Ink != saved.Ink, "a changed note stands apart from a saved one");

    const QImage reminders = form.RichEdit1->viewport()->grab().toImage();
    QTextDocument* document = form.RichEdit1->document();
    QCOMPARE(document->blockCount(), 4);  // tomorrow and in two days, each a heading and a line
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
      const QRect line = document->documentLayout()->blockBoundingRect(block).toRect();
      const Measure m = MeasureText(reminders, line);
      const bool heading = block.text().startsWith(QChar(0x2022));
      QVERIFY2(m.Contrast() >= ReadableContrast, qPrintable(Said("reminder line", m)));
      QVERIFY2(IsReddish(m.Ink) == heading, qPrintable(Said("reminder line", m)));
    }
  }

  // Under the light palette the design's colours stay, to the value.
  void theLightPaletteKeepsTheDesignColours() {
    TForm1& form = StartAugust1999();
    const QImage grid = form.MonthBitmap().toImage();
    QCOMPARE(BackgroundOf(grid, {0, 0, TForm1::GridWidth, RowHeight}), QColor(Qt::white));
    const QRect sunday(CellCorner(0) + QPoint(1, 1), QSize(CellWidth - 1, RowHeight - 1));
    // Smoothing leaves a stroke's middle within a few steps of the pen's colour.
    const QColor red = InkOf(grid, sunday, Qt::white);
    QVERIFY2(red.red() == 255 && red.green() <= 8 && red.blue() <= 8, qPrintable(red.name()));
    const QRect thursday(CellCorner(11) + QPoint(1, 1), QSize(CellWidth - 1, RowHeight - 1));
    const QColor black = InkOf(grid, thursday, Qt::white);
    QVERIFY2(black.red() <= 8 && black.green() <= 8 && black.blue() <= 8, qPrintable(black.name()));
    QCOMPARE(form.Memo2->palette().color(QPalette::Text), QColor(Qt::black));
    form.Memo2->insertPlainText(QStringLiteral("x"));
    QCOMPARE(form.Memo2->palette().color(QPalette::Text), QColor(0, 0, 255));
  }
};

QTEST_MAIN(PaletteColoursTest)
#include "palette_colours_test.moc"
