// The clock at half size, for a window too small for the picture: the
// digit area drawn with two of its rows and two of its columns in each
// cell, in the block elements U+2580-U+259F (a quarter of a cell for each
// of the picture's cells), the date line under it and, where a row is
// left, the exit hint under that.
//
// The digit area (14 x 76 cells of the picture) becomes 7 x 38 cells; with
// the date line that fits from 8 x 38. With room to spare, a blank row
// stands between digits and date (9 rows), the hint under the date (10
// rows), a blank column at either side (40 columns) and a blank row above
// and below (12 rows). The whole stands centred in the window, on the
// picture's ground.
#pragma once

#include "clock/drawing.h"
#include "console/grid.h"

namespace zendrivo::clock {

// Draws the half-size form of `face` into `grid`, the window's cells, at
// least 8 x 38; `whole`: the grid is fresh (plain), else it holds this
// form of another time.
void DrawHalfSize(const ClockFace& face, bool whole, console::Grid& grid);

}  // namespace zendrivo::clock
