// The clock at half size, for a window too small for the picture: the
// picture's digit area drawn in block elements, each cell standing for two
// rows and two columns of it (a quarter of a cell for each of the
// picture's cells), or, where the font lacks the quadrant blocks, for two
// rows or two columns only (console/half_blocks.h); the date line under
// it.
//
// The digit area (rows 6-19, columns 4-78) becomes 38 x 7 cells (75 x 7,
// 38 x 14 in the half shapes); with the date line that fits from 38 x 8
// (75 x 8, 38 x 15). With room to spare, a blank row stands between digits
// and date, a blank column at either side and a blank row above and below.
// The whole stands centred in the window, on the picture's ground.
#pragma once

#include "console/form_cells.h"
#include "console/half_blocks.h"
#include "console/screen.h"

namespace zendrivo::console {

// The half-size form of `cells` in `shape`, in a window of `rows` x
// `columns` that ChooseHalfShape gives the shape for.
FormCells HalfSize(const Cells& cells, int rows, int columns,
                   HalfShape shape = HalfShape::kQuarters);

}  // namespace zendrivo::console
