// Where the days sit in the month grid, in logical pixels: under a title row and the band
// of weekday letters, six rows of seven cells, Sunday first. A cell is named by its
// position 0..41, counted along the rows; the day in it is position - FirstColumn + 1.
#pragma once

#include <QPoint>

inline constexpr int CellWidth = 22;
inline constexpr int RowHeight = 21;
inline constexpr int BandTop = 21;  // the weekday-letter band, under the title
inline constexpr int DaysTop = 42;  // the six day rows, under the band
inline constexpr int CellCount = 42;

constexpr QPoint CellCorner(int position) {
  return {CellWidth * (position % 7), DaysTop + RowHeight * (position / 7)};
}

// The inverse of CellCorner: the position of the cell that holds the point, or -1 above
// the day rows, beside the seven columns or below the six rows.
constexpr int CellAt(QPoint point) {
  if (point.x() < 0 || point.y() < DaysTop) return -1;
  const int column = point.x() / CellWidth;   // [0, 6] inside the grid
  const int row = (point.y() - DaysTop) / RowHeight;  // [0, 5] inside the grid
  if (column > 6 || row > 5) return -1;
  return 7 * row + column;
}

static_assert(CellAt(CellCorner(0)) == 0 && CellAt(CellCorner(41)) == 41);
