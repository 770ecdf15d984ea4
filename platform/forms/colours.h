// Colours of text that follow the desktop's palette. The forms draw with the fixed colours
// their design gives (black text, red holidays on white) while the palette is a light one;
// under a dark palette (the desktop's dark or high-contrast scheme) each takes a colour of
// the palette's own kind that stays readable on the background it is drawn on.
#pragma once

#include <QColor>

class QPalette;

// The smallest contrast of text against its background that is easy to read (WCAG 2,
// level AA for body text).
inline constexpr double ReadableContrast = 4.5;

// True when the palette draws light text on a dark window.
bool IsDarkPalette(const QPalette& palette);

// The contrast ratio of two colours by WCAG 2's relative luminance: 1 (none) to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// The colour itself when it is readable on the background (a contrast of at least
// `contrast`); else the nearest colour of its hue, lightened on a dark background or
// darkened on a light one, that is.
QColor ReadableOn(const QColor& text, const QColor& background, double contrast = ReadableContrast);

// Small text drawn smooth never shows its pen's whole colour: a pen this much above the
// limit keeps the middle of its strokes readable.
inline constexpr double DrawnTextContrast = ReadableContrast + 1.5;

// The colour a fraction t in [0, 1] of the way from one colour to another.
QColor Mixed(const QColor& from, const QColor& to, double t);

// The design's colour under a light palette; under a dark one the palette's text colour
// for black, and the same hue made readable on the palette's background of text (Base)
// for any other colour.
QColor TextColour(const QPalette& palette, const QColor& design);
