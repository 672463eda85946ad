// The clock filling a large window (--fill): the picture's digit area
// scaled by a whole factor, each of its cells `scale` x `scale` window
// cells, centred with the date line under it; the frame along the
// window's edge, the banner centred on its top row and the hint on its
// bottom row; everything else the picture's ground.
//
// The digits and the date stand as a group in the middle of the rows
// between the frame's, a gap of twice the scale between them, as in the
// picture.
#pragma once

#include "console/form_cells.h"
#include "console/screen.h"

namespace zendrivo::console {

// The scaled form of `cells` in a window of `rows` x `columns`, which must
// be at least ScaledRows(scale) x ScaledColumns(scale).
FormCells ScaledPicture(const Cells& cells, int rows, int columns, int scale);

}  // namespace zendrivo::console
