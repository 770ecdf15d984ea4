#include "colours.h"

#include <QPalette>
#include <algorithm>
#include <cmath>

namespace {

// WCAG 2's relative luminance of an sRGB colour: 0 black .. 1 white.
double Luminance(const QColor& colour) {
  const auto linear = [](double channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
         0.0722 * linear(colour.blueF());
}

// Below this luminance white reads better on a colour than black does: where
// (1 + 0.05) / (L + 0.05) = (L + 0.05) / 0.05.
constexpr double EvenLuminance = 0.179;

}  // namespace

QColor Mixed(const QColor& from, const QColor& to, double t) {
  const auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
  return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                mix(from.blue(), to.blue()));
}

bool IsDarkPalette(const QPalette& palette) {
  return Luminance(palette.color(QPalette::Window)) <
         Luminance(palette.color(QPalette::WindowText));
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& text, const QColor& background, double contrast) {
  if (ContrastRatio(text, background) >= contrast) return text;
  const QColor end = Luminance(background) < EvenLuminance ? QColor(Qt::white) : QColor(Qt::black);
  // The least step toward the end that reads; a step of 1/64 is finer than the eye sees.
  constexpr int Steps = 64;
  for (int step = 1; step <= Steps; ++step) {
    const QColor moved = Mixed(text, end, static_cast<double>(step) / Steps);
    if (ContrastRatio(moved, background) >= contrast) return moved;
  }
  return end;
}

QColor TextColour(const QPalette& palette, const QColor& design) {
  if (!IsDarkPalette(palette)) return design;
  const QColor base = palette.color(QPalette::Base);
  if (design == QColor(Qt::black))
    return ReadableOn(palette.color(QPalette::Text), base, DrawnTextContrast);
  return ReadableOn(design, base, DrawnTextContrast);
}
