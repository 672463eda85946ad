// The clock at half size, for a window too small for the picture: the
// picture's digit area drawn with two of its rows and two of its columns
// in each cell, in the block elements U+2580-U+259F (a quarter of a cell
// for each of the picture's cells), and the date line under it.
//
// The digit area (rows 6-19, columns 4-79) becomes 38 x 7 cells; with the
// date line that fits from 38 x 8. With room to spare, a blank row stands
// between digits and date (9 rows), a blank column at either side (40
// columns) and a blank row above and below (11 rows). The whole stands
// centred in the window, on the picture's ground.
#pragma once

#include "console/form_cells.h"
#include "console/screen.h"

namespace zendrivo::console {

// The half-size form of `cells` in a window of `rows` x `columns`, at
// least 8 x 38.
FormCells HalfSize(const Cells& cells, int rows, int columns);

}  // namespace zendrivo::console
