// The clock as text, for a window too small for the digits at half size,
// or for any window too small for the picture that shows no block
// elements: the time "hh:mm:ss" on one row and, where a row is left, the
// date under it, "Datum: dd.mm.yyyy" where it fits, else "dd.mm.yyyy",
// else nothing; under that, where a row is left and the width allows, the
// exit hint. They stand centred in the window, the time and the date in
// the date line's colours on the picture's ground, the hint in the
// banner's; the window needs 8 columns.
#pragma once

#include "clock/drawing.h"
#include "console/grid.h"

namespace zendrivo::clock {

// Draws the text form of `face` into `grid`, the window's cells, at least
// 1 x 8; `whole`: the grid is fresh (plain), else it holds this form of
// another time.
void DrawTextTime(const ClockFace& face, bool whole, console::Grid& grid);

}  // namespace zendrivo::clock
