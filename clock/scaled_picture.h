// The clock filling a large window (--fill): the digit area scaled by a
// whole factor, each of its cells `scale` x `scale` window cells, centred
// with the date line under it; the frame along the window's edge, the
// banner centred on its top row and the hint on its bottom row; everything
// else the picture's ground.
//
// The digits and the date stand as a group in the middle of the rows
// between the frame's, a gap of twice the scale between them, as in the
// picture.
#pragma once

#include "clock/drawing.h"
#include "console/grid.h"

namespace zendrivo::clock {

// Draws the scaled form of `face` into `grid`, the window's cells, at
// least ScaledRows(scale) x ScaledColumns(scale); `whole`: the grid is
// fresh (plain), else it holds this form of another time.
void DrawScaledPicture(const ClockFace& face, int scale, bool whole, console::Grid& grid);

}  // namespace zendrivo::clock
