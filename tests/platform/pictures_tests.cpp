#include <QIcon>
#include <QTest>
#include <cmath>
#include <functional>
#include <numbers>

#include "pictures.h"
#include "pictures_ahead.h"

namespace {

using Picture = std::function<QPixmap(qreal)>;

struct Named {
  const char* name;
  Picture picture;
  QSize size;
};

QList<Named> AllPictures() {
  QList<Named> all;
  for (int i = 0; i < 9; ++i) {
    all.append({"tool bar", [i](qreal r) { return ToolBarPicture(i, false, r); }, {16, 16}});
    all.append({"tool bar hot", [i](qreal r) { return ToolBarPicture(i, true, r); }, {16, 16}});
  }
  for (int code = 0; code < 8; ++code) {
    all.append({"moon", [code](qreal r) { return MoonPicture(code, r); }, {16, 16}});
  }
  for (int q = 0; q < 4; ++q) {
    all.append({"quarter marker", [q](qreal r) { return QuarterMarker(q, r); }, {16, 16}});
  }
  all.append(
      {"daylight saving off", [](qreal r) { return DaylightSavingPicture(false, r); }, {16, 16}});
  all.append(
      {"daylight saving on", [](qreal r) { return DaylightSavingPicture(true, r); }, {16, 16}});
  all.append({"sunrise", SunrisePicture, {16, 16}});
  all.append({"sunset", SunsetPicture, {16, 16}});
  all.append({"save note", SaveNotePicture, {16, 16}});
  all.append({"discard note", DiscardNotePicture, {16, 16}});
  all.append({"about side", AboutSidePicture, {75, 164}});
  all.append({"about logo", AboutLogoPicture, {233, 65}});
  return all;
}

int OpaquePixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
  }
  return count;
}

double MeanSaturation(const QImage& image) {
  double sum = 0;
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() < 200) continue;
      sum += c.hsvSaturationF();
      ++count;
    }
  }
  return count == 0 ? 0 : sum / count;
}

}  // namespace

class PicturesTests : public QObject {
  Q_OBJECT
 private slots:
  // Drawn at the screen's ratio, a picture keeps its logical size and gets as many device
  // pixels as the ratio asks, so it is sharp on a dense screen.
  void SizesAtEveryRatio() {
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
      for (const Named& picture : AllPictures()) {
        const QPixmap pixmap = picture.picture(ratio);
        const QString row = QString("%1 at %2").arg(picture.name).arg(ratio);
        QCOMPARE(pixmap.deviceIndependentSize().toSize(), picture.size);
        QVERIFY2(pixmap.size() == (QSizeF(picture.size) * ratio).toSize(), qPrintable(row));
        QVERIFY2(OpaquePixels(pixmap.toImage()) > 0, qPrintable(row));
      }
    }
  }

  // Each phase shows the share of the disc that the Sun lights: (1 - cos(45 degrees x
  // code)) / 2, on the right while the Moon waxes and on the left while it wanes.
  void MoonShowsTheLitShareOfItsPhase_data() {
    QTest::addColumn<int>("code");
    const char* names[] = {"new",  "waxing crescent", "first quarter", "waxing gibbous",
                           "full", "waning gibbous",  "last quarter",  "waning crescent"};
    for (int code = 0; code < 8; ++code) QTest::newRow(names[code]) << code;
  }
  void MoonShowsTheLitShareOfItsPhase() {
    QFETCH(int, code);
    constexpr qreal kRatio = 8;                        // 128 x 128 device pixels
    constexpr double kRadius = 7.5 * kRatio;           // the Moon's disc
    constexpr double kInner = 6.5 * kRatio;            // inside the limb line
    const double angle = code * std::numbers::pi / 4;  // elongation of the phase
    const QImage image = MoonPicture(code, kRatio).toImage();
    const double centre = 8 * kRatio;
    int disc = 0, lit = 0, litExpected = 0;
    double litX = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const double dx = x + 0.5 - centre, dy = y + 0.5 - centre;
        if (dx * dx + dy * dy > kInner * kInner) continue;
        ++disc;
        if (qGray(image.pixel(x, y)) > 128) {
          ++lit;
          litX += dx;
        }
        // Lit is the side of the terminator, x = r cos(angle) sqrt(1 - y^2 / r^2), that
        // faces the Sun: the right while waxing, the left (mirrored) while waning.
        const double terminator =
            kRadius * std::cos(angle) * std::sqrt(1 - dy * dy / (kRadius * kRadius));
        if ((code <= 4 ? dx : -dx) > terminator) ++litExpected;
      }
    }
    const double share = double(lit) / disc, expected = double(litExpected) / disc;
    const double kTolerance = 0.015;  // the anti-aliased terminator
    QVERIFY2(std::abs(share - expected) <= kTolerance,
             qPrintable(QString("lit %1, expected %2").arg(share).arg(expected)));
    if (code > 0 && code < 4) QVERIFY(litX > 0);
    if (code > 4) QVERIFY(litX < 0);
  }

  // The grid draws a marker at the day number's (x + 7, y + 9): its mark must stay small
  // and centred so that it sits in the lower right of the 22 x 21 cell.
  void QuarterMarkIsSmallAndCentred() {
    for (int quarter = 0; quarter < 4; ++quarter) {
      const QImage image = QuarterMarker(quarter, 4).toImage();
      int left = image.width(), right = -1, top = image.height(), bottom = -1;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          if (qAlpha(image.pixel(x, y)) < 64) continue;
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
      }
      const QRectF mark = QRectF(left, top, right - left + 1, bottom - top + 1);
      const QString row = QString("quarter %1").arg(quarter);
      QVERIFY2(std::abs(mark.center().x() / 4 - 8) <= 0.5, qPrintable(row));
      QVERIFY2(std::abs(mark.center().y() / 4 - 8) <= 0.5, qPrintable(row));
      QVERIFY2(mark.width() / 4 <= 8 && mark.height() / 4 <= 8, qPrintable(row));
    }
  }

  void ToolBarPicturesDifferAndLightUp() {
    for (int i = 0; i < 9; ++i) {
      const QImage normal = ToolBarPicture(i, false).toImage();
      const QImage hot = ToolBarPicture(i, true).toImage();
      QVERIFY2(MeanSaturation(hot) > MeanSaturation(normal) + 0.1, qPrintable(QString::number(i)));
      for (int j = 0; j < i; ++j) {
        QVERIFY2(ToolBarPicture(j, true).toImage() != hot,
                 qPrintable(QString("%1 and %2").arg(j).arg(i)));
      }
    }
  }

  void ExportedMoonsAreOpaqueSquares() {
    for (const int code : {0, 2, 4, 6}) {
      const QImage image = ExportMoonPicture(code);
      QCOMPARE(image.size(), QSize(32, 32));
      QVERIFY(!image.hasAlphaChannel());
    }
    QVERIFY(qGray(ExportMoonPicture(0).pixel(16, 16)) < 100);  // new moon: dark
    QVERIFY(qGray(ExportMoonPicture(4).pixel(16, 16)) > 150);  // full moon: lit
    QVERIFY(qGray(ExportMoonPicture(2).pixel(24, 16)) > 150);  // first quarter: lit right
    QVERIFY(qGray(ExportMoonPicture(6).pixel(24, 16)) < 100);  // last quarter: dark right
  }

  // The window takes these in place of the pictures above: each must be the same picture,
  // drawn on the helper thread or here.
  void PicturesDrawnAheadAreTheWindowsOwn() {
    const qreal ratio = 2;
    PicturesAhead ahead(ratio);
    const FormPictures drawn = ahead.Form().get();
    QCOMPARE(drawn.Ratio, ratio);
    const auto same = [](const QImage& image, const QPixmap& picture) {
      const auto format = QImage::Format_ARGB32_Premultiplied;
      return image.devicePixelRatio() == picture.devicePixelRatio() &&
             image.convertToFormat(format) == picture.toImage().convertToFormat(format);
    };
    for (int i = 0; i < 9; ++i) {
      QVERIFY2(same(drawn.ToolBar[i], ToolBarPicture(i, false, ratio)),
               qPrintable(QString::number(i)));
      QVERIFY2(same(drawn.ToolBarHot[i], ToolBarPicture(i, true, ratio)),
               qPrintable(QString::number(i)));
    }
    for (int code = 0; code < 8; ++code) QVERIFY(same(drawn.Moon[code], MoonPicture(code, ratio)));
    for (int q = 0; q < 4; ++q) QVERIFY(same(drawn.Quarter[q], QuarterMarker(q, ratio)));
    QVERIFY(same(drawn.DaylightSaving[0], DaylightSavingPicture(false, ratio)));
    QVERIFY(same(drawn.DaylightSaving[1], DaylightSavingPicture(true, ratio)));
    QVERIFY(same(drawn.Sunrise, SunrisePicture(ratio)));
    QVERIFY(same(drawn.Sunset, SunsetPicture(ratio)));
    QVERIFY(same(drawn.SaveNote, SaveNotePicture(ratio)));
    QVERIFY(same(drawn.DiscardNote, DiscardNotePicture(ratio)));

    const std::vector<QImage> icon = ahead.Icon();
    QCOMPARE(icon.size(), size_t{5});
    for (const QImage& image : icon) {
      QVERIFY(same(image, ProgramIcon().pixmap(image.size())));
      // The icon made from them hands them out as they are.
      QVERIFY(same(image, ProgramIcon(icon).pixmap(image.size())));
    }
  }

  void ProgramIconHasEverySize() {
    const QIcon icon = ProgramIcon();
    QVERIFY(!icon.isNull());
    for (const int side : {16, 32, 48, 256}) {
      const QPixmap pixmap = icon.pixmap(side, side);
      QCOMPARE(pixmap.size(), QSize(side, side));
      QVERIFY(OpaquePixels(pixmap.toImage()) > side * side / 2);
    }
  }
};

QTEST_MAIN(PicturesTests)
#include "pictures_tests.moc"
