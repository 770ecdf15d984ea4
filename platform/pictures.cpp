/*
 * Draws all of the program's pictures in code with QPainter: tool-bar buttons in a muted resting
 * form and a lit form, Moon phases, sun, daylight-saving and note-action pictures, the About
 * pictures, the program icon and the tool-bar extension arrows. Most pictures are laid out in a 16
 * by 16 unit square and rendered by PaintImage at a device-pixel ratio, so the same drawing code
 * serves any screen density; the emblem and the program icon use a 32-unit square scaled to fit.
 * DrawFormPictures draws the form's whole set as images at once, while the single-picture
 * functions return pixmaps. ProgramIconImages draws the announced icon sizes ahead, and
 * ProgramIcon seeds its engine's cache with them.
 */
#include "pictures.h"

#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QRadialGradient>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

namespace {

// clang-format off
const QColor kArrowFill(0x1e, 0x6f, 0xd9), kArrowEdge(0x0b, 0x3d, 0x91);
const QColor kPageFill(0xff, 0xff, 0xff), kPageEdge(0x60, 0x66, 0x70);
const QColor kPageHeader(0xd8, 0x32, 0x2c), kRing(0x40, 0x40, 0x48);
const QColor kMoonLit(0xf7, 0xf1, 0xc6), kMoonDark(0x3a, 0x3f, 0x55), kMoonLimb(0x8a, 0x8f, 0x9f);
const QColor kMarkerLit(0xff, 0xd2, 0x4a), kMarkerDark(0x2d, 0x31, 0x47);
const QColor kSunYellow(0xff, 0xc1, 0x07), kSunOrange(0xff, 0x70, 0x43), kSunEdge(0xc6, 0x6a, 0x00);
const QColor kHorizon(0x5d, 0x40, 0x37);
// clang-format on

constexpr double kDegree = std::numbers::pi / 180.0;

// A picture of w x h logical pixels, transparent, with as many device pixels as the ratio
// asks; the painter draws in logical pixels.
template <typename Draw>
QImage PaintImage(int w, int h, qreal ratio, Draw draw) {
  // The device size is rounded, so 16 logical pixels at ratio 1.25 give 20; the device-pixel ratio
  // on the image keeps the drawing code working in 0..16 at any ratio. The fill is needed because
  // a new QImage's pixels are not initialised.
  QImage image(qRound(w * ratio), qRound(h * ratio), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter);
  return image;
}

template <typename Draw>
QPixmap Paint(int w, int h, qreal ratio, Draw draw) {
  return QPixmap::fromImage(PaintImage(w, h, ratio, draw));
}

// ---- the Moon ---------------------------------------------------------------------

// The part of the disc that the Sun lights at phase code 0..7 (45 degrees of elongation
// a step). The terminator is half an ellipse whose half-width is r |cos(phase angle)|,
// so the lit share of the disc is (1 - cos(phase angle)) / 2. Waxing lights the right
// side, as seen from the northern hemisphere.
QPainterPath LitPart(QPointF centre, qreal r, int code) {
  // Any integer becomes 0..7, negatives included: -1 gives 7. Code 0 is an empty path (all dark)
  // and code 4 the whole disc.
  code = ((code % 8) + 8) % 8;
  QPainterPath path;
  if (code == 0) return path;
  const QRectF disc(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
  if (code == 4) {
    path.addEllipse(disc);
    return path;
  }
  const bool waxing = code < 4;
  // Codes 1 and 7 both give 45 degrees and 3 and 5 give 135, so each waning picture mirrors a
  // waxing one. For code 1 and r = 7.5 the half-width is 7.5 x 0.707, about 5.3, and the lit share
  // is (1 - 0.707) / 2, about 0.15; code 3 lights about 0.85.
  const double angle = (waxing ? code : 8 - code) * 45.0 * kDegree;  // (0, 180) degrees
  const qreal a = r * std::abs(std::cos(angle));
  const QRectF terminator(centre.x() - a, centre.y() - r, 2 * a, 2 * r);
  path.moveTo(centre.x(), centre.y() - r);
  path.arcTo(disc, 90, -180);  // the right limb, top to bottom
  // At code 2 (90 degrees) the cosine is practically zero, so the terminator is the straight
  // vertical diameter and exactly the right half is lit.
  if (a < 1e-6) {
    path.lineTo(centre.x(), centre.y() - r);
  } else if (angle < 90 * kDegree) {
    path.arcTo(terminator, -90, 180);  // crescent: the terminator bows toward the lit limb
  } else {
    path.arcTo(terminator, -90, -180);  // gibbous: it bows away from it
  }
  path.closeSubpath();
  // Maps x to 2 * centre.x - x, reflecting the path across the disc's vertical centre line so the
  // left side is lit.
  if (!waxing) {
    QTransform mirror;
    mirror.translate(2 * centre.x(), 0).scale(-1, 1);
    path = mirror.map(path);
  }
  return path;
}

void DrawMoon(QPainter& p, QPointF centre, qreal r, int code, const QColor& lit, const QColor& dark,
              const QColor& limb, qreal limbWidth) {
  // The dark disc goes under the lit path, so only the unlit part shows dark. save and restore
  // leave the caller's pen and brush as they were.
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(dark);
  p.drawEllipse(centre, r, r);
  p.setBrush(lit);
  p.drawPath(LitPart(centre, r, code));
  if (limbWidth > 0) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(limb, limbWidth));
    // The ring is inset by half its pen width so the stroke stays inside radius r.
    p.drawEllipse(centre, r - limbWidth / 2, r - limbWidth / 2);
  }
  p.restore();
}

// ---- tool-bar pieces ----------------------------------------------------------------

void DrawTriangleLeft(QPainter& p, qreal tip, qreal base) {
  // A triangle from the tip x to the base x, spanning y 2.5 to 13.5 with its tip at y 8; it points
  // left when the tip is left of the base.
  const QPolygonF triangle({QPointF(tip, 8), QPointF(base, 2.5), QPointF(base, 13.5)});
  p.setPen(QPen(kArrowEdge, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(kArrowFill);
  p.drawPolygon(triangle);
}

void DrawCalendarPage(QPainter& p, const QRectF& page) {
  p.setPen(QPen(kPageEdge, 1.0));
  p.setBrush(kPageFill);
  p.drawRect(page);
  p.setPen(Qt::NoPen);
  p.setBrush(kPageHeader);
  // The header band covers the top 28% of the page.
  p.drawRect(QRectF(page.left(), page.top(), page.width(), page.height() * 0.28));
  p.setBrush(kRing);
  const qreal ringWidth = page.width() * 0.12;
  // Two binding rings, each 12% of the page width wide, rising 10% of the page height above its
  // top edge. For the 13-wide page in DrawToday they start at about x 4.36 and 10.08.
  for (const qreal x : {page.left() + page.width() * 0.22, page.right() - page.width() * 0.34}) {
    p.drawRect(QRectF(x, page.top() - page.height() * 0.1, ringWidth, page.height() * 0.22));
  }
}

void DrawDayGrid(QPainter& p, const QRectF& page) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xa0, 0xa4, 0xaa));
  // Three rows of four day cells, 3 units apart across and 2.6 down, starting 5.5 below the page
  // top, clear of the header band.
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 4; ++col) {
      p.drawRect(QRectF(page.left() + 2 + 3 * col, page.top() + 5.5 + 2.6 * row, 1.6, 1.4));
    }
  }
}

void DrawToday(QPainter& p) {
  const QRectF page(1.5, 2.5, 13, 12);
  DrawCalendarPage(p, page);
  DrawDayGrid(p, page);
  p.setPen(QPen(kArrowEdge, 1.0));
  p.setBrush(kArrowFill);
  // A filled square over the grid marks the current day.
  p.drawRect(QRectF(8.5, 8.5, 4, 4));
}

void DrawSelectYear(QPainter& p) {
  const QRectF page(0.5, 1.5, 12, 11);
  DrawCalendarPage(p, page);
  DrawDayGrid(p, page);
  p.setPen(QPen(QColor(0x6d, 0x4c, 0x41), 2.2, Qt::SolidLine, Qt::RoundCap));
  // The handle is drawn before the lens, so the translucent lens covers its inner end.
  p.drawLine(QPointF(12.2, 12.2), QPointF(14.8, 14.8));
  p.setPen(QPen(kArrowEdge, 1.3));
  p.setBrush(QColor(0xd6, 0xea, 0xff, 0xd0));
  p.drawEllipse(QPointF(10, 10), 3.2, 3.2);
}

void DrawGear(QPainter& p) {
  constexpr int kTeeth = 8;
  QPolygonF outline;
  // 32 outline points in groups of four: two on the outer radius 7.2, then two on the inner 5.2,
  // which makes eight teeth; the half-step offset turns the teeth off the axes.
  for (int i = 0; i < kTeeth * 4; ++i) {
    const double angle = (i + 0.5) * 360.0 / (kTeeth * 4) * kDegree;
    const qreal radius = (i % 4 < 2) ? 7.2 : 5.2;
    outline << QPointF(8 + radius * std::cos(angle), 8 + radius * std::sin(angle));
  }
  QPainterPath gear;
  gear.addPolygon(outline);
  gear.closeSubpath();
  gear.addEllipse(QPointF(8, 8), 2.2, 2.2);
  // With odd-even filling the centre circle is left as a hole.
  gear.setFillRule(Qt::OddEvenFill);
  p.setPen(QPen(QColor(0x26, 0x4d, 0x5c), 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(0x3f, 0x9c, 0xb5));
  p.drawPath(gear);
}

void DrawQuestion(QPainter& p) {
  p.setPen(QPen(kArrowEdge, 1.0));
  p.setBrush(kArrowFill);
  p.drawEllipse(QPointF(8, 8), 7, 7);
  QPainterPath hook;
  const QRectF hookCircle(5.4, 3.2, 5.2, 5.2);
  hook.arcMoveTo(hookCircle, 160);
  // The hook starts at 160 degrees and turns 250 degrees clockwise, then runs straight down to y
  // 9.8; the dot below completes the sign.
  hook.arcTo(hookCircle, 160, -250);
  hook.lineTo(8, 9.8);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(hook);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(8, 12.4), 1.2, 1.2);
}

void DrawWebPage(QPainter& p) {
  QPainterPath sheet;
  sheet.moveTo(1.5, 0.5);
  sheet.lineTo(8.5, 0.5);
  // The cut from (8.5, 0.5) to (11.5, 3.5) is the folded corner; the two lines below draw the
  // fold.
  sheet.lineTo(11.5, 3.5);
  sheet.lineTo(11.5, 14.5);
  sheet.lineTo(1.5, 14.5);
  sheet.closeSubpath();
  p.setPen(QPen(kPageEdge, 1.0));
  p.setBrush(kPageFill);
  p.drawPath(sheet);
  p.drawLine(QPointF(8.5, 0.5), QPointF(8.5, 3.5));
  p.drawLine(QPointF(8.5, 3.5), QPointF(11.5, 3.5));
  p.setPen(QPen(QColor(0xa0, 0xa4, 0xaa), 1.0));
  for (const qreal y : {5.5, 7.5, 9.5}) p.drawLine(QPointF(3, y), QPointF(7, y));
  // the globe
  const QPointF c(11, 11);
  p.setPen(QPen(QColor(0x0d, 0x47, 0xa1), 1.0));
  p.setBrush(QColor(0x42, 0xa5, 0xf5));
  // The globe overlaps the page's lower right corner; an inner ellipse, an equator and an axis
  // mark its lines.
  p.drawEllipse(c, 4.4, 4.4);
  p.setPen(QPen(QColor(0xe3, 0xf2, 0xfd), 0.8));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, 1.8, 4.2);
  p.drawLine(QPointF(c.x() - 4.2, c.y()), QPointF(c.x() + 4.2, c.y()));
  p.drawLine(QPointF(c.x(), c.y() - 4.2), QPointF(c.x(), c.y() + 4.2));
}

void DrawToolBarPicture(QPainter& p, int index) {
  // Maps x to 16 - x inside the 16-unit square, so the forward arrows are the back arrows flipped.
  const auto mirrored = [&p](auto draw) {
    p.save();
    p.translate(16, 0);
    p.scale(-1, 1);
    draw();
    p.restore();
  };
  // Indexes 0 to 8 are the tool-bar pictures; any other index draws nothing and leaves the picture
  // transparent.
  switch (index) {
    case 0:  // back one year
      DrawTriangleLeft(p, 1, 7.5);
      DrawTriangleLeft(p, 7.5, 14);
      break;
    case 1:  // back one month
      DrawTriangleLeft(p, 4, 11.5);
      break;
    case 2:
      DrawToday(p);
      break;
    case 3:  // forward one month
      mirrored([&p] { DrawTriangleLeft(p, 4, 11.5); });
      break;
    case 4:  // forward one year
      mirrored([&p] {
        DrawTriangleLeft(p, 1, 7.5);
        DrawTriangleLeft(p, 7.5, 14);
      });
      break;
    case 5:
      DrawSelectYear(p);
      break;
    case 6:
      DrawGear(p);
      break;
    case 7:
      DrawQuestion(p);
      break;
    case 8:
      DrawWebPage(p);
      break;
    default:
      break;
  }
}

// The resting state of a tool button is drawn in muted colours; it lights up under the
// mouse.
void Mute(QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    // The cast to 32-bit pixels relies on the image being in a 32-bit format, as PaintImage makes
    // it.
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = line[x];
      const int alpha = qAlpha(c);
      const int grey = qGray(c);
      // Each channel keeps 35% of itself and takes 65% of the pixel's grey. Pure red (255, 0, 0)
      // has grey 87 and becomes (145, 56, 56). Premultiplied channels do not exceed alpha, and a
      // mix of two such values does not either, so the result is still a valid premultiplied
      // pixel.
      const auto mix = [grey](int channel) { return (channel * 35 + grey * 65) / 100; };
      line[x] = qRgba(mix(qRed(c)), mix(qGreen(c)), mix(qBlue(c)), alpha);
    }
  }
}

// ---- sun pictures -------------------------------------------------------------------

void DrawHalfSun(QPainter& p, const QColor& body) {
  const QPointF c(8, 10);
  p.setPen(QPen(kSunEdge, 1.1, Qt::SolidLine, Qt::RoundCap));
  // Five rays fan over the upper half only; y subtracts the sine so that they rise above the
  // horizon.
  for (const double degrees : {180.0, 135.0, 90.0, 45.0, 0.0}) {
    const double a = degrees * kDegree;
    p.drawLine(QPointF(c.x() + 5.3 * std::cos(a), c.y() - 5.3 * std::sin(a)),
               QPointF(c.x() + 7.2 * std::cos(a), c.y() - 7.2 * std::sin(a)));
  }
  QPainterPath half;
  half.moveTo(c.x() - 4, c.y());
  // From 180 degrees clockwise through the top to 0 degrees: the disc's upper half, with radius 4.
  half.arcTo(QRectF(c.x() - 4, c.y() - 4, 8, 8), 180, -180);
  half.closeSubpath();
  p.setPen(QPen(kSunEdge, 0.8));
  p.setBrush(body);
  p.drawPath(half);
  p.setPen(QPen(kHorizon, 1.2));
  // The horizon lies just below the centre, covering the half-disc's straight edge.
  p.drawLine(QPointF(0.5, 10.6), QPointF(15.5, 10.6));
}

void DrawSmallArrow(QPainter& p, bool up) {
  const qreal top = 12, bottom = 15.5;
  // The arrow sits below the horizon between y 12 and 15.5; up points its tip to the top for
  // sunrise.
  QPolygonF arrow = up ? QPolygonF({QPointF(8, top), QPointF(10.8, bottom), QPointF(5.2, bottom)})
                       : QPolygonF({QPointF(8, bottom), QPointF(10.8, top), QPointF(5.2, top)});
  p.setPen(Qt::NoPen);
  p.setBrush(kHorizon);
  p.drawPolygon(arrow);
}

// ---- the About pictures and the program icon -----------------------------------------

// Deterministic star field: the same picture every time.
void DrawStars(QPainter& p, const QRectF& area, int count) {
  // The seed is set again on each call, so every call gives the same stars.
  quint32 seed = 20240601u;
  const auto next = [&seed] {
    // A linear congruential step; the top 24 of the 32 bits divided by 2^24 give a fraction in [0,
    // 1).
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / double(1u << 24);
  };
  p.setPen(Qt::NoPen);
  for (int i = 0; i < count; ++i) {
    // Each star uses four draws: x, y, a size from 0.4 to 1.2 and an alpha from 110 to 254.
    const QPointF at(area.left() + next() * area.width(), area.top() + next() * area.height());
    const qreal size = 0.4 + next() * 0.8;
    p.setBrush(QColor(255, 255, 255, 110 + int(next() * 145)));
    p.drawEllipse(at, size, size);
  }
}

// The program's emblem in a square of side 32 units: a calendar sheet with a crescent.
void DrawEmblem(QPainter& p) {
  const QRectF page(2.5, 5.5, 27, 25);
  p.setPen(QPen(kPageEdge, 1.0));
  p.setBrush(kPageFill);
  p.drawRoundedRect(page, 2, 2);
  QPainterPath header;
  // A rounded rectangle 8 high joined with a plain rectangle over its lower half, so only the top
  // corners are rounded; simplified merges the two into one outline.
  header.addRoundedRect(QRectF(page.left(), page.top(), page.width(), 8), 2, 2);
  header.addRect(QRectF(page.left(), page.top() + 4, page.width(), 4));
  p.setPen(Qt::NoPen);
  p.setBrush(kPageHeader);
  p.drawPath(header.simplified());
  p.setBrush(kRing);
  for (const qreal x : {8.5, 21.5}) p.drawRoundedRect(QRectF(x, 2, 2.5, 7), 1.2, 1.2);
  // night-blue day cell with the Moon on it
  const QRectF sky(page.left() + 3.5, page.top() + 10.5, page.width() - 7, page.height() - 13);
  p.setBrush(QColor(0x1a, 0x23, 0x7e));
  p.drawRoundedRect(sky, 1.5, 1.5);
  // Code 2 lights the right half; a limb width of 0 draws no ring.
  DrawMoon(p, sky.center(), 5.5, 2, kMarkerLit, QColor(0x30, 0x3a, 0x9a), kMarkerLit, 0);
}

// The sizes the window system is given when a window is made, all of them drawn then:
// the title bar's and the task switcher's. Larger pictures are drawn when asked for.
constexpr std::array<int, 5> kAnnouncedIconSides = {16, 24, 32, 48, 64};

// The emblem filling the rectangle, faded for a disabled icon.
void PaintProgramIcon(QPainter& painter, const QRect& rect, QIcon::Mode mode) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(rect.topLeft());
  // The x and y factors are separate, so a 48-pixel square scales by 1.5 and a rectangle that is
  // not square is stretched.
  painter.scale(rect.width() / 32.0, rect.height() / 32.0);
  if (mode == QIcon::Disabled) painter.setOpacity(0.45);
  DrawEmblem(painter);
  painter.restore();
}

QImage DrawProgramIcon(const QSize& size, QIcon::Mode mode) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  PaintProgramIcon(painter, QRect(QPoint(0, 0), size), mode);
  return image;
}

class ProgramIconEngine : public QIconEngine {
 public:
  // Seeds the cache with the images drawn ahead, keyed by width, height and Normal mode.
  explicit ProgramIconEngine(const std::vector<QImage>& drawnAhead) {
    for (const QImage& image : drawnAhead) {
      drawn_[std::make_tuple(image.width(), image.height(), int(QIcon::Normal))] =
          QPixmap::fromImage(image);
    }
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    // Draws straight into the target on each call, bypassing the cache.
    PaintProgramIcon(*painter, rect, mode);
  }

  // The window system asks for every announced size twice as the main window is made:
  // each is drawn once.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    const auto key = std::make_tuple(size.width(), size.height(), int(mode));
    // A miss is drawn and kept, so each size and mode is drawn once per engine; the state is
    // ignored.
    if (const auto drawn = drawn_.find(key); drawn != drawn_.end()) return drawn->second;
    return drawn_[key] = QPixmap::fromImage(DrawProgramIcon(size, mode));
  }

  // The copy takes the cache with it.
  QIconEngine* clone() const override { return new ProgramIconEngine(*this); }
  QString key() const override { return QStringLiteral("AlmaquinProgramIcon"); }
  // Lists only the announced sides, for every mode and state.
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (const int side : kAnnouncedIconSides) sizes.append(QSize(side, side));
    return sizes;
  }

 private:
  std::map<std::tuple<int, int, int>, QPixmap> drawn_;
};

// Two chevrons pointing the way the hidden items lie: right of a horizontal bar, below a
// vertical one.
class ExtensionArrowEngine : public QIconEngine {
 public:
  explicit ExtensionArrowEngine(bool horizontal) : horizontal_(horizontal) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(rect.topLeft());
    painter->scale(rect.width() / 16.0, rect.height() / 16.0);
    // Combined with the current transform, this swaps x and y inside the 16-unit square, so the
    // right-pointing chevrons point down on a vertical bar.
    if (!horizontal_) painter->setTransform(QTransform(0, 1, 1, 0, 0, 0), true);
    painter->setPen(
        QPen(mode == QIcon::Disabled ? QColor(0xa0, 0xa4, 0xaa) : QColor(0x30, 0x30, 0x38), 1.4,
             Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const qreal x : {4.5, 8.5}) {
      // Chevrons at x 4.5 and 8.5, each 3 units deep with its point at y 8.
      painter->drawPolyline(QPolygonF({QPointF(x, 4.5), QPointF(x + 3, 8), QPointF(x, 11.5)}));
    }
    painter->restore();
  }

  // Unlike the program icon, nothing is cached: each request is drawn fresh.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    // Painting is ended before the image is converted.
    painter.end();
    return QPixmap::fromImage(image);
  }

  QIconEngine* clone() const override { return new ExtensionArrowEngine(horizontal_); }
  QString key() const override { return QStringLiteral("AlmaquinExtensionArrow"); }

 private:
  bool horizontal_;
};

class DrawnIconStyle : public QProxyStyle {
 public:
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                     const QWidget* widget) const override {
    // Only the two extension-button icons are replaced; every other icon comes from the base
    // style.
    if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
      return QIcon(new ExtensionArrowEngine(which == SP_ToolBarHorizontalExtensionButton));
    return QProxyStyle::standardIcon(which, option, widget);
  }
};

}  // namespace

QStyle* StyleWithDrawnIcons() {
  // The caller owns the returned style.
  return new DrawnIconStyle;
}

namespace {

QImage ToolBarImage(int index, bool hot, qreal ratio) {
  QImage image = PaintImage(16, 16, ratio, [index](QPainter& p) { DrawToolBarPicture(p, index); });
  // The resting picture is muted; the hot one keeps its full colours.
  if (!hot) Mute(image);
  return image;
}

QImage MoonImage(int code, qreal ratio) {
  return PaintImage(16, 16, ratio, [code](QPainter& p) {
    DrawMoon(p, QPointF(8, 8), 7.5, code, kMoonLit, kMoonDark, kMoonLimb, 0.6);
  });
}

QImage QuarterMarkerImage(int quarter, qreal ratio) {
  return PaintImage(16, 16, ratio, [quarter](QPainter& p) {
    // 2 * quarter maps quarters 0..3 to phase codes 0, 2, 4 and 6; the disc has radius 3.5, with
    // its ring in the dark colour.
    DrawMoon(p, QPointF(8, 8), 3.5, 2 * quarter, kMarkerLit, kMarkerDark, kMarkerDark, 0.9);
  });
}

QImage DaylightSavingImage(bool on, qreal ratio) {
  return PaintImage(16, 16, ratio, [on](QPainter& p) {
    const QPointF c(8, 8);
    qreal r = 6.5;
    // Switched on, the face shrinks to radius 5 to leave room for eight rays running from radius
    // 6.0 to 7.6; switched off, a grey face of radius 6.5 is drawn with no rays.
    if (on) {
      r = 5;
      p.setPen(QPen(kSunEdge, 1.1, Qt::SolidLine, Qt::RoundCap));
      for (int i = 0; i < 8; ++i) {
        const double a = i * 45 * kDegree;
        p.drawLine(QPointF(c.x() + 6.0 * std::cos(a), c.y() + 6.0 * std::sin(a)),
                   QPointF(c.x() + 7.6 * std::cos(a), c.y() + 7.6 * std::sin(a)));
      }
    }
    p.setPen(QPen(on ? kSunEdge : QColor(0x70, 0x74, 0x7c), 1.0));
    p.setBrush(on ? kSunYellow : QColor(0xe4, 0xe6, 0xea));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(QColor(0x30, 0x30, 0x38), 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, QPointF(c.x(), c.y() - r + 1.6));        // minute hand at twelve
    p.drawLine(c, QPointF(c.x() + r - 2.2, c.y() + 0.2));  // hour hand at three
  });
}

QImage SunriseImage(qreal ratio) {
  return PaintImage(16, 16, ratio, [](QPainter& p) {
    DrawHalfSun(p, kSunYellow);
    DrawSmallArrow(p, true);
  });
}

QImage SunsetImage(qreal ratio) {
  return PaintImage(16, 16, ratio, [](QPainter& p) {
    DrawHalfSun(p, kSunOrange);
    DrawSmallArrow(p, false);
  });
}

QImage SaveNoteImage(qreal ratio) {
  return PaintImage(16, 16, ratio, [](QPainter& p) {
    p.setPen(QPen(QColor(0x2e, 0x9d, 0x3a), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4.5)}));
  });
}

QImage DiscardNoteImage(qreal ratio) {
  return PaintImage(16, 16, ratio, [](QPainter& p) {
    p.setPen(QPen(QColor(0xd3, 0x2f, 0x2f), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
  });
}

}  // namespace

QPixmap ToolBarPicture(int index, bool hot, qreal ratio) {
  return QPixmap::fromImage(ToolBarImage(index, hot, ratio));
}

QPixmap MoonPicture(int code, qreal ratio) {
  return QPixmap::fromImage(MoonImage(code, ratio));
}

QPixmap QuarterMarker(int quarter, qreal ratio) {
  return QPixmap::fromImage(QuarterMarkerImage(quarter, ratio));
}

QPixmap DaylightSavingPicture(bool on, qreal ratio) {
  return QPixmap::fromImage(DaylightSavingImage(on, ratio));
}

QPixmap SunrisePicture(qreal ratio) {
  return QPixmap::fromImage(SunriseImage(ratio));
}

QPixmap SunsetPicture(qreal ratio) {
  return QPixmap::fromImage(SunsetImage(ratio));
}

QPixmap SaveNotePicture(qreal ratio) {
  return QPixmap::fromImage(SaveNoteImage(ratio));
}

QPixmap DiscardNotePicture(qreal ratio) {
  return QPixmap::fromImage(DiscardNoteImage(ratio));
}

FormPictures DrawFormPictures(qreal ratio) {
  FormPictures pictures;
  pictures.Ratio = ratio;
  // Indexes 0..8 match the cases of DrawToolBarPicture; each picture is drawn muted and hot.
  for (int i = 0; i < 9; ++i) {
    pictures.ToolBar[i] = ToolBarImage(i, false, ratio);
    pictures.ToolBarHot[i] = ToolBarImage(i, true, ratio);
  }
  for (int code = 0; code < 8; ++code) pictures.Moon[code] = MoonImage(code, ratio);
  for (int quarter = 0; quarter < 4; ++quarter)
    pictures.Quarter[quarter] = QuarterMarkerImage(quarter, ratio);
  // Index 0 is off and 1 is on.
  pictures.DaylightSaving = {DaylightSavingImage(false, ratio), DaylightSavingImage(true, ratio)};
  pictures.Sunrise = SunriseImage(ratio);
  pictures.Sunset = SunsetImage(ratio);
  pictures.SaveNote = SaveNoteImage(ratio);
  pictures.DiscardNote = DiscardNoteImage(ratio);
  return pictures;
}

QPixmap AboutSidePicture(qreal ratio) {
  return Paint(75, 164, ratio, [](QPainter& p) {
    QLinearGradient sky(0, 0, 0, 164);
    sky.setColorAt(0, QColor(0x0b, 0x17, 0x40));
    sky.setColorAt(1, QColor(0x2a, 0x4d, 0x96));
    p.fillRect(QRectF(0, 0, 75, 164), sky);
    DrawStars(p, QRectF(0, 0, 75, 164), 60);
    int row = 0;
    // Codes 1 to 4 run from waxing crescent to full, 38 units apart from y 24 to 138; the full
    // Moon gets a stronger glow (alpha 90 against 50).
    for (const int code : {1, 2, 3, 4}) {
      const QPointF centre(37.5, 24 + 38 * row++);
      QRadialGradient glow(centre, 19);
      glow.setColorAt(0, QColor(255, 250, 220, code == 4 ? 90 : 50));
      glow.setColorAt(1, QColor(255, 250, 220, 0));
      p.setPen(Qt::NoPen);
      p.setBrush(glow);
      p.drawEllipse(centre, 19, 19);
      DrawMoon(p, centre, 13, code, kMoonLit, QColor(0x1d, 0x26, 0x4a), QColor(0x5c, 0x6a, 0x9c),
               0.8);
    }
  });
}

QPixmap AboutLogoPicture(qreal ratio) {
  return Paint(233, 65, ratio, [](QPainter& p) {
    p.save();
    p.translate(2, 4.5);
    // 56 / 32 = 1.75, so the 32-unit emblem spans 56 pixels, from y 4.5 to 60.5 in the 65-high
    // picture.
    p.scale(56 / 32.0, 56 / 32.0);
    DrawEmblem(p);
    p.restore();

    QFont nameFont(QStringLiteral("Tahoma"));
    nameFont.setPixelSize(36);
    nameFont.setBold(true);
    // The name is turned into a path so that it can be filled with a gradient and outlined.
    QPainterPath name;
    name.addText(QPointF(66, 40), nameFont, QStringLiteral("Almaquin"));
    QLinearGradient fill(0, 10, 0, 42);
    fill.setColorAt(0, QColor(0x39, 0x6a, 0xd8));
    fill.setColorAt(1, QColor(0x1a, 0x23, 0x7e));
    p.setPen(QPen(QColor(0x0d, 0x16, 0x5a), 0.8));
    p.setBrush(fill);
    p.drawPath(name);

    QFont lineFont(QStringLiteral("Tahoma"));
    lineFont.setPixelSize(11);
    p.setFont(lineFont);
    p.setPen(QColor(0x55, 0x5a, 0x66));
    p.drawText(QRectF(67, 45, 164, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Perpetual calendar"));
  });
}

QIcon ProgramIcon(const std::vector<QImage>& drawnAhead) {
  // QIcon takes ownership of the engine.
  return QIcon(new ProgramIconEngine(drawnAhead));
}

std::vector<QImage> ProgramIconImages() {
  std::vector<QImage> images;
  for (const int side : kAnnouncedIconSides) {
    // One Normal-mode image for each announced side, to be passed to ProgramIcon.
    images.push_back(DrawProgramIcon(QSize(side, side), QIcon::Normal));
  }
  return images;
}

QImage ExportMoonPicture(int code) {
  // An opaque 32 by 32 picture on white with no device-pixel ratio; the ring is drawn in the dark
  // colour.
  QImage image(32, 32, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  DrawMoon(p, QPointF(16, 16), 14.5, code, QColor(0xf2, 0xd9, 0x6b), kMoonDark, kMoonDark, 0.8);
  return image;
}
