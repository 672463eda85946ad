// The clock at half size, for a window too small for the picture: the
// digit area drawn in block elements, each cell standing for two of its
// rows and two of its columns (a quarter of a cell for each), or, where
// the font lacks the quadrant blocks, for two rows or two columns only
// (clock/half_blocks.h); the date line under it and, where a row is left,
// the exit hint under that.
//
// The digit area (14 x 75 cells of the picture) becomes 7 x 38 cells (7 x
// 75, 14 x 38 in the half shapes); with the date line that fits from 8 x
// 38 (8 x 75, 15 x 38). With room to spare, a blank row stands between
// digits and date, the hint under the date from a row more, a blank
// column at either side and a blank row above and below from two more.
// The whole stands centred in the window, on the picture's ground.
#pragma once

#include "clock/drawing.h"
#include "clock/half_blocks.h"
#include "console/grid.h"

namespace zendrivo::clock {

// Draws the half-size form of `face` in `shape` into `grid`, the window's
// cells, which ChooseHalfShape gives the shape for; `whole`: the grid is
// fresh (plain), else it holds this form of another time.
void DrawHalfSize(const ClockFace& face, HalfShape shape, bool whole, console::Grid& grid);

}  // namespace zendrivo::clock
