// The month grid of the main window: drawing MonthBitmap, the hit test and the date
// navigation.
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>
#include <optional>

#include "ansi_text.h"
#include "colours.h"
#include "controls.h"
#include "engine.h"
#include "file_io.h"
#include "form_support.h"
#include "grid_cells.h"
#include "main_form.h"
#include "save_retry.h"
#include "screen_reader.h"
#include "select_year_dialog.h"

namespace {

const QColor GridColor(231, 235, 231);  // grid lines and today's cell
const QColor HolidayRed(255, 0, 0);

// The grid's colours: the design's under a light palette; under a dark one the palette's
// background and text, a light red, and lines and today's cell a shade darker than the
// background (lighter on a black one), every text readable on every cell it can stand in.
struct MonthColours {
  QColor Background, Text, Red, Lines, Band, BandText;
};

MonthColours ColoursOf(const QPalette& palette) {
  // The band takes the colour of an active window's caption; Qt has no caption colour,
  // and Highlight with its text colour is the pair desktop themes draw title bars and
  // selected items with.
  const QColor band = palette.color(QPalette::Active, QPalette::Highlight);
  const QColor bandText = palette.color(QPalette::Active, QPalette::HighlightedText);
  if (!IsDarkPalette(palette)) return {Qt::white, Qt::black, HolidayRed, GridColor, band, bandText};
  const QColor background = palette.color(QPalette::Base);
  const QColor text = palette.color(QPalette::Text);
  QColor lines = Mixed(background, Qt::black, 0.15);
  if (ContrastRatio(lines, background) < 1.1) lines = Mixed(background, text, 0.15);
  // What reads on the lighter of the two cells reads on both.
  const QColor lighter =
      ContrastRatio(lines, Qt::black) > ContrastRatio(background, Qt::black) ? lines : background;
  return {background,
          ReadableOn(text, lighter, DrawnTextContrast),
          ReadableOn(HolidayRed, lighter, DrawnTextContrast),
          lines,
          band,
          ReadableOn(bandText, band, DrawnTextContrast)};
}

// How much ink a line of text leaves on white.
int InkOf(const QFont& font) {
  QImage image(64, 24, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(2, 18, QStringLiteral("W 28"));
  painter.end();
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ink += 255 - qGray(image.pixel(x, y));
  return ink;
}

// Some free copies of the face have a bold style hardly heavier than the regular one, so
// that the selected day would not stand out: their bold text is struck twice, one pixel
// apart, which gives the two-pixel stems of the face's usual bold.
bool BoldNeedsOverstrike(const QFont& font) {
  static const bool needed = [&] {
    QFont regular = font;
    regular.setBold(false);
    QFont bold = font;
    bold.setBold(true);
    return InkOf(bold) * 10 < InkOf(regular) * 12;
  }();
  return needed;
}

// Text is placed by the top-left corner of its line, as the layout measures it.
void TextOut(QPainter& canvas, int x, int y, const QString& text) {
  const int baseline = y + canvas.fontMetrics().ascent();
  canvas.drawText(x, baseline, text);
  if (canvas.font().bold() && BoldNeedsOverstrike(canvas.font())) {
    const Qt::BGMode mode = canvas.backgroundMode();
    canvas.setBackgroundMode(Qt::TransparentMode);
    canvas.drawText(x + 1, baseline, text);
    canvas.setBackgroundMode(mode);
  }
}

// Column of the 1st of the selected month, 0 for Sunday.
int FirstColumn() {
  return Selection.YearDays[Selection.MonthFirstIndex].Weekday - 1;
}

}  // namespace

void TForm1::CreateMonthBitmap(qreal ratio) {
  bitmapRatio_ = ratio;
  monthBitmap_ = QPixmap(QSize(GridWidth, GridHeight) * ratio);
  monthBitmap_.setDevicePixelRatio(ratio);
}

void TForm1::FollowPalette() {
  QPalette panel = Panel6->palette();
  panel.setColor(QPalette::Window, ColoursOf(palette()).Background);
  Panel6->setPalette(panel);
  if (monthBitmap_.isNull()) return;  // still being built: FormCreate draws
  DrawMonth();
  PaintBox1->update();
  // The texts of the day panel take their colours again; the note keeps what is typed.
  const bool modified = !SpeedButton1->isHidden();
  QPalette recurring = Memo3->palette();
  recurring.setColor(QPalette::Text,
                     TextColour(QApplication::palette(Memo3),
                                IsRedDay(Selection.SelIndex) ? HolidayRed : QColor(Qt::black)));
  Memo3->setPalette(recurring);
  if (modified)
    MarkNoteModified();
  else
    MarkNoteClean();
}

void TForm1::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Before FormCreate has drawn, the controls may not all be there.
  if (event->type() == QEvent::PaletteChange && !monthBitmap_.isNull()) FollowPalette();
}

void TForm1::DrawMonth() {
  QPainter canvas(&monthBitmap_);
  QFont font = FormFont();
  const MonthColours colours = ColoursOf(palette());
  const QColor captionColor = colours.Band;
  const QColor captionTextColor = colours.BandText;
  const int c1 = FirstColumn();

  canvas.fillRect(QRect(0, 0, GridWidth, GridHeight), colours.Background);
  canvas.fillRect(QRect(0, BandTop, GridWidth, DaysTop - BandTop), captionColor);

  // Title, on a white background.
  font.setUnderline(false);
  font.setBold(true);
  canvas.setFont(font);
  canvas.setPen(colours.Text);
  canvas.setBackgroundMode(Qt::OpaqueMode);
  canvas.setBackground(colours.Background);
  const QString caption = TextOfBytes(Selection.MonthCaption);
  TextOut(canvas, (GridWidth - canvas.fontMetrics().horizontalAdvance(caption)) / 2,
          (RowHeight - canvas.fontMetrics().height()) / 2, caption);

  // Weekday letters, on the band's colour; one pixel above the band's top.
  font.setBold(false);
  canvas.setFont(font);
  canvas.setPen(captionTextColor);
  canvas.setBackground(captionColor);
  const int letterY = (RowHeight - canvas.fontMetrics().height()) / 2 + BandTop - 1;
  for (int i = 0; i < 7; ++i) {
    const QString letter = TextOfBytes(std::string(DayLetters[i]));
    TextOut(canvas,
            (CellWidth - canvas.fontMetrics().horizontalAdvance(letter)) / 2 + CellWidth * i + 1,
            letterY, letter);
  }

  // Grid lines: none at the top of the day rows or along the outer edges.
  for (int y = DaysTop + RowHeight; y < GridHeight; y += RowHeight) {
    canvas.fillRect(QRect(0, y, GridWidth, 1), colours.Lines);
  }
  for (int x = CellWidth; x < GridWidth; x += CellWidth) {
    canvas.fillRect(QRect(x, DaysTop, 1, GridHeight - DaysTop), colours.Lines);
  }

  if (Selection.SelMonth == Selection.TodayMonth && Selection.SelYear == Selection.TodayYear) {
    canvas.fillRect(QRect(CellCorner(c1 + Selection.TodayDay - 1), QSize(CellWidth, RowHeight)),
                    colours.Lines);
  }

  const Qt::BGMode savedMode = canvas.backgroundMode();
  canvas.setBackgroundMode(Qt::TransparentMode);
  for (int d = 1; d <= Selection.MonthDays; ++d) {
    const int k = Selection.MonthFirstIndex + d - 1;
    const QPoint corner = CellCorner(c1 + d - 1);
    const int x = corner.x() + 3;
    const int y = corner.y();
    canvas.setPen(IsRedDay(k) ? colours.Red : colours.Text);
    font.setBold(d == Selection.SelDay);
    font.setUnderline(DayNotes[k].HasNote == 1);
    canvas.setFont(font);
    TextOut(canvas, x, y, QString::number(d));
    const int moon = Selection.MoonPhaseTable[d];
    if (moon % 2 == 0 && moon >= 0 && moon <= 6)
      canvas.drawPixmap(x + 7, y + 9, ImageList4[moon / 2]);
  }
  canvas.setBackgroundMode(savedMode);
}

void TForm1::UpdateDisplay() {
  DrawMonth();
  RefreshDayPanels();
  AnnounceSelectedDay();
}

void TForm1::PaintBox1Paint(QPainter& canvas) {
  canvas.drawPixmap(0, 0, monthBitmap_);
  // The focus mark: a dotted frame inside the selected day's cell.
  if (PaintBox1->hasFocus() && Selection.SelDay >= 1) {
    canvas.setPen(QPen(ColoursOf(palette()).Text, 1, Qt::DotLine));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(
        QRect(CellCorner(FirstColumn() + Selection.SelDay - 1), QSize(CellWidth, RowHeight))
            .adjusted(1, 1, -2, -2));
  }
}

void TForm1::PaintBox1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
  const int position = CellAt(QPoint(X, Y));
  if (position < 0) return;
  const int d = position - FirstColumn() + 1;
  if (d < 1 || d > Selection.MonthDays) return;
  PlaySound(Settings.CalSnd);
  ChangeDate(d, Selection.SelMonth, Selection.SelYear);
}

void TForm1::ChangeDate(int day, int month, int year) {
  // Asked for while a change of year waits for the notes folder: the waiting change goes
  // to this date instead, the user's latest word.
  if (dateChangeWaiting_) {
    wantedDate_ = {day, month, year};
    return;
  }
  wantedDate_ = {day, month, year};
  dateChangeWaiting_ = true;
  struct WaitEnds {
    bool& waiting;
    ~WaitEnds() { waiting = false; }
  } waitEnds{dateChangeWaiting_};
  std::optional<QString> error;
  const int yearBefore = Selection.SelYear;
  try {
    // Only a change of year saves; it fails as a whole, so trying again is safe, and the
    // user may go on between the tries.
    SaveRetryingWhileBusy(
        [this] { SelectDate(wantedDate_.Day, wantedDate_.Month, wantedDate_.Year); },
        BetweenTries::UserInputToo);
  } catch (const FileError& fault) {
    // The engine is consistent either way: the old date kept or the new one without notes.
    error = TextOfBytes(fault.what());
    if (wantedDate_.Year != yearBefore && Selection.SelYear == yearBefore)
      *error += QStringLiteral("\n\nAlmaquin stays in %1 until its notes can be written.")
                    .arg(yearBefore);
  }
  UpdateDisplay();
  PaintBox1->update();
  if (error) ShowError(*error);
  TellMergedNotes();
}

void TForm1::GoToday() {
  ChangeDate(Selection.TodayDay, Selection.TodayMonth, Selection.TodayYear);
}

void TForm1::NextMonth() {
  if (const auto date = MonthStartAfterMonths(SelectedDate(), 1))
    ChangeDate(date->Day, date->Month, date->Year);
  else
    TellCalendarEnd(true);
}

void TForm1::PreviousMonth() {
  if (const auto date = MonthStartAfterMonths(SelectedDate(), -1))
    ChangeDate(date->Day, date->Month, date->Year);
  else
    TellCalendarEnd(false);
}

void TForm1::NextYear() {
  if (const auto date = MonthStartAfterYears(SelectedDate(), 1))
    ChangeDate(date->Day, date->Month, date->Year);
  else
    TellCalendarEnd(true);
}

void TForm1::PreviousYear() {
  if (const auto date = MonthStartAfterYears(SelectedDate(), -1))
    ChangeDate(date->Day, date->Month, date->Year);
  else
    TellCalendarEnd(false);
}

bool TForm1::PaintBox1KeyDown(int key, Qt::KeyboardModifiers shift) {
  const bool control = (shift & Qt::ControlModifier) != 0;
  int step = 0;  // days
  switch (key) {
    case Qt::Key_Left:
      step = -1;
      break;
    case Qt::Key_Right:
      step = 1;
      break;
    case Qt::Key_Up:
      step = -7;
      break;
    case Qt::Key_Down:
      step = 7;
      break;
    case Qt::Key_PageUp:
      control ? PreviousYear() : PreviousMonth();
      return true;
    case Qt::Key_PageDown:
      control ? NextYear() : NextMonth();
      return true;
    case Qt::Key_Home:
      GoToday();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Memo2->setFocus(Qt::TabFocusReason);
      return true;
    default:
      return false;
  }
  // At the ends of the calendar the key does nothing, as the tool buttons do.
  if (const auto date = DateAfterDays(SelectedDate(), step))
    ChangeDate(date->Day, date->Month, date->Year);
  else
    TellCalendarEnd(step > 0);
  return true;
}

void TForm1::ChooseYear() {
  int year = Selection.SelYear;
  TSyDlg dialog(this, year);
  if (dialog.exec() == QDialog::Accepted && year != Selection.SelYear)
    ChangeDate(1, Selection.SelMonth, year);
}

QRect TForm1::DayCell(int day) const {
  return QRect(CellCorner(FirstColumn() + day - 1), QSize(CellWidth, RowHeight));
}
