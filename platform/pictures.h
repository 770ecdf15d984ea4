// The program's pictures, drawn by the program itself at the given device pixel ratio
// (every size below is in logical pixels).
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <array>
#include <vector>

class QStyle;

// Tool-bar pictures 0..8 (16 x 16), normal and hot: back one year, back one month, today,
// forward one month, forward one year, select year, options, help, export HTML.
QPixmap ToolBarPicture(int index, bool hot, qreal ratio = 1.0);
// The Moon of phase code 0..7 (16 x 16): new, waxing crescent, first quarter, waxing
// gibbous, full, waning gibbous, last quarter, waning crescent; lit as the phase is.
QPixmap MoonPicture(int code, qreal ratio = 1.0);
// Grid markers 0..3 (16 x 16): new moon, first quarter, full moon, last quarter; the mark
// lies in the middle of the picture, which the grid draws at the day number's
// (x + 7, y + 9) so that the mark sits in the lower right part of the cell.
QPixmap QuarterMarker(int quarter, qreal ratio = 1.0);
// Daylight saving off (false) and on (true), 16 x 16.
QPixmap DaylightSavingPicture(bool on, qreal ratio = 1.0);
QPixmap SunrisePicture(qreal ratio = 1.0);      // 16 x 16
QPixmap SunsetPicture(qreal ratio = 1.0);       // 16 x 16
QPixmap SaveNotePicture(qreal ratio = 1.0);     // glyph of the "Save note changes" button
QPixmap DiscardNotePicture(qreal ratio = 1.0);  // glyph of the "Discard note changes" button
QPixmap AboutSidePicture(qreal ratio = 1.0);    // 75 x 164
QPixmap AboutLogoPicture(qreal ratio = 1.0);    // 233 x 65
// The program icon; pictures drawn ahead by ProgramIconImages() are used for their sizes.
QIcon ProgramIcon(const std::vector<QImage>& drawnAhead = {});
// The program icon at the sizes that the window system is given when a window is made.
std::vector<QImage> ProgramIconImages();

// Every picture the main window shows at start, as images: drawing them needs no window
// system, so another thread may draw them while the window is being made.
struct FormPictures {
  qreal Ratio = 1.0;
  std::array<QImage, 9> ToolBar, ToolBarHot;
  std::array<QImage, 8> Moon;
  std::array<QImage, 4> Quarter;
  std::array<QImage, 2> DaylightSaving;  // off, on
  QImage Sunrise, Sunset, SaveNote, DiscardNote;
};
FormPictures DrawFormPictures(qreal ratio);

// The application's style: the platform's own, except for the arrows of the menu bar's
// and the tool bars' extension buttons, which are drawn here. Those widgets ask for them
// when they are made, and the style's own arrows are image files, the first of which
// loads every image-format plug-in to find out its format. Owned by the caller, as
// QApplication::setStyle takes it.
QStyle* StyleWithDrawnIcons();
// The Moon pictures of the exported page, for codes 0, 2, 4, 6 (new.jpg, fq.jpg,
// full.jpg, lq.jpg).
QImage ExportMoonPicture(int code);
