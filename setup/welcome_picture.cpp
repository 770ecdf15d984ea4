#include "welcome_picture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

constexpr int PictureWidth = 400;
constexpr int PictureHeight = 300;
constexpr int HorizonY = 190;  // the welcome texts start below it at x >= 192

const QColor CalendarRed(200, 24, 24);

// A calendar page in the rectangle: two binder rings on a red head band, the weekday
// letters, then the days, the Sundays (the first column) in red and one day ringed.
void DrawCalendarPage(QPainter& painter, const QRectF& page, bool withNumbers) {
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 60));
  painter.drawRoundedRect(page.translated(page.width() * 0.04, page.width() * 0.04), 4, 4);
  painter.setBrush(Qt::white);
  painter.setPen(QPen(QColor(120, 120, 120), 1));
  painter.drawRoundedRect(page, 4, 4);
  const qreal band = page.height() * 0.2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(CalendarRed);
  painter.drawRoundedRect(QRectF(page.left(), page.top(), page.width(), band), 4, 4);
  painter.drawRect(QRectF(page.left(), page.top() + band / 2, page.width(), band / 2));

  const qreal cellWidth = page.width() / 7.0;
  const int rows = withNumbers ? 7 : 6;  // the icon has no room for the weekday letters
  const qreal cellHeight = (page.height() - band) / (rows + 0.3);
  qreal top = page.top() + band + cellHeight * 0.15;
  if (withNumbers) {
    // Binder rings through the band.
    painter.setPen(QPen(QColor(90, 90, 90), 3, Qt::SolidLine, Qt::RoundCap));
    for (const qreal x : {page.left() + page.width() * 0.3, page.left() + page.width() * 0.7})
      painter.drawLine(QPointF(x, page.top() - 6), QPointF(x, page.top() + band * 0.35));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(static_cast<int>(band * 0.4));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(page.left(), page.top() + band * 0.3, page.width(), band * 0.7),
                     Qt::AlignCenter, QStringLiteral("ALMAQUIN"));
    font.setPixelSize(static_cast<int>(cellWidth * 0.48));
    painter.setFont(font);
    const char letters[] = "SMTWTFS";
    for (int column = 0; column < 7; ++column) {
      painter.setPen(column == 0 ? CalendarRed : QColor(90, 90, 90));
      painter.drawText(QRectF(page.left() + column * cellWidth, top, cellWidth, cellHeight),
                       Qt::AlignCenter, QString(QChar(letters[column])));
    }
    top += cellHeight;
    font.setBold(false);
    painter.setFont(font);
  }
  const int firstColumn = 3;  // a month that starts on a Wednesday
  for (int day = 1; day <= 31; ++day) {
    const int cell = firstColumn + day - 1;
    const QRectF box(page.left() + (cell % 7) * cellWidth, top + (cell / 7) * cellHeight, cellWidth,
                     cellHeight);
    const QColor ink = cell % 7 == 0 ? CalendarRed : QColor(40, 40, 40);
    if (withNumbers) {
      painter.setPen(ink);
      painter.drawText(box, Qt::AlignCenter, QString::number(day));
    } else {
      painter.setPen(Qt::NoPen);
      painter.setBrush(ink);
      painter.drawRect(
          QRectF(box.center().x() - cellWidth * 0.25, box.center().y() - 1, cellWidth * 0.5, 2));
    }
    if (day == 17) {
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(QColor(30, 90, 200), withNumbers ? 2 : 1));
      painter.drawEllipse(box.adjusted(1, 1, -1, -1));
    }
  }
  painter.restore();
}

}  // namespace

QPixmap WelcomePicture(qreal ratio) {
  QPixmap picture(QSize(PictureWidth, PictureHeight) * ratio);
  picture.setDevicePixelRatio(ratio);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);

  // Sky from night to dawn down to the horizon, pale land below.
  QLinearGradient sky(0, 0, 0, HorizonY);
  sky.setColorAt(0.0, QColor(14, 24, 74));
  sky.setColorAt(0.55, QColor(58, 92, 170));
  sky.setColorAt(0.85, QColor(236, 150, 90));
  sky.setColorAt(1.0, QColor(252, 212, 140));
  painter.fillRect(QRectF(0, 0, PictureWidth, HorizonY), sky);
  painter.fillRect(QRectF(0, HorizonY, PictureWidth, PictureHeight - HorizonY),
                   QColor(250, 247, 238));

  // Stars, scattered by a fixed rule so every copy of the picture is the same.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 230));
  unsigned seed = 7;
  for (int i = 0; i < 40; ++i) {
    seed = seed * 1103515245u + 12345u;
    const qreal x = 180 + (seed >> 8) % 215;
    seed = seed * 1103515245u + 12345u;
    const qreal y = 6 + (seed >> 8) % 90;
    const qreal size = (i % 5 == 0) ? 2.0 : 1.2;
    painter.drawEllipse(QPointF(x, y), size / 2, size / 2);
  }

  // A waxing crescent: the lit disc less a shifted dark one.
  QPainterPath moon;
  moon.addEllipse(QPointF(330, 52), 24, 24);
  QPainterPath shadow;
  shadow.addEllipse(QPointF(318, 46), 23, 23);
  painter.setBrush(QColor(250, 240, 190));
  painter.drawPath(moon.subtracted(shadow));

  // The Sun rising on the horizon, with a glow.
  QRadialGradient glow(QPointF(290, HorizonY), 80);
  glow.setColorAt(0.0, QColor(255, 230, 150, 200));
  glow.setColorAt(1.0, QColor(255, 230, 150, 0));
  painter.setBrush(glow);
  painter.drawRect(QRectF(200, HorizonY - 80, 180, 80));
  painter.setBrush(QColor(255, 196, 60));
  painter.drawChord(QRectF(262, HorizonY - 28, 56, 56), 0, 180 * 16);
  painter.setPen(QPen(QColor(200, 130, 60), 1));
  painter.drawLine(QPointF(0, HorizonY), QPointF(PictureWidth, HorizonY));

  DrawCalendarPage(painter, QRectF(24, 36, 148, 236), true);
  painter.end();
  return picture;
}

QIcon SetupIcon() {
  QIcon icon;
  for (const int size : {16, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal unit = size / 16.0;
    DrawCalendarPage(painter, QRectF(unit, unit, 12 * unit, 13 * unit), false);
    // The arrow of an installer, pointing down into the page.
    QPainterPath arrow;
    arrow.moveTo(12.5 * unit, 6 * unit);
    arrow.lineTo(15.5 * unit, 6 * unit);
    arrow.lineTo(15.5 * unit, 10 * unit);
    arrow.lineTo(16 * unit, 10 * unit);
    arrow.lineTo(14 * unit, 13.5 * unit);
    arrow.lineTo(12 * unit, 10 * unit);
    arrow.lineTo(12.5 * unit, 10 * unit);
    arrow.closeSubpath();
    painter.setPen(QPen(QColor(20, 60, 20), std::max(1.0, unit * 0.5)));
    painter.setBrush(QColor(60, 170, 60));
    painter.drawPath(arrow);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}
