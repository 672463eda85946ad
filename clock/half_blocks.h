// The block elements the half-size form is drawn in, as the font has them.
//
// A cell of the half-size form stands for two rows and two columns of the
// picture's digit area, in the quadrant blocks U+2596-U+259F and the
// halves. A font without the quadrants (the Windows console's Liberation
// Mono, Consolas, Lucida Console and raster fonts show empty boxes for
// them) has the halves and the full block all the same, which code page
// 437 has: a cell then stands for two rows of one column (U+2580 upper
// half, U+2584 lower half, U+2588) or for one row of two columns (U+258C
// left half, U+2590 right half, U+2588), whichever fits the window.
#pragma once

#include <optional>

#include "clock/layout.h"

namespace zendrivo::clock {

enum class HalfShape {
  kQuarters,    // two rows and two columns a cell: 7 x 38 cells
  kHalfHeight,  // two rows of one column: 7 x 75
  kHalfWidth,   // one row of two columns: 14 x 38
};

// The picture's rows and columns one cell stands for.
constexpr int RowsPerCell(HalfShape shape) { return shape == HalfShape::kHalfWidth ? 1 : 2; }
constexpr int ColumnsPerCell(HalfShape shape) { return shape == HalfShape::kHalfHeight ? 1 : 2; }

// The digit area's rows and columns in `shape`; an odd column left over is
// a cell of its own.
constexpr int HalfDigitRows(HalfShape shape) { return kDigitAreaRows / RowsPerCell(shape); }
constexpr int HalfDigitColumns(HalfShape shape) {
  return (kDigitAreaColumns + ColumnsPerCell(shape) - 1) / ColumnsPerCell(shape);
}

// The shape of the half-size form in a window of `rows` x `columns`, the
// digits with the date line under them: the quarters where the font has
// them (`quadrants`); else the half height where it fits, else the half
// width. None where the window is too small for the shape.
std::optional<HalfShape> ChooseHalfShape(int rows, int columns, bool quadrants);

// The block element that fills the quarters of a cell set in `quarters`:
// bit 0 the upper left, 1 the upper right, 2 the lower left, 3 the lower
// right. A cell of the half shapes sets its quarters in pairs, which the
// halves and the full block show.
char32_t QuarterBlock(unsigned quarters);

}  // namespace zendrivo::clock
