/*
 * Places the picture whole or not at all: one dimension too small leaves out every row.
 */
#include "console/windows/window_placement.h"

namespace zendrivo::console {

WindowPlacement PlaceInWindow(int window_rows, int window_columns) {
  WindowPlacement placement;
  if (window_rows < kRows || window_columns < kColumns) {
    placement.shows_picture = false;
    placement.rows.fill(-1);
    return placement;
  }
  // Halves round down, so an odd spare row falls below: 30 window rows put the picture's 25 on
  // rows 2 to 26.
  const int top = (window_rows - kRows) / 2;
  for (int row = 0; row < kRows; ++row) placement.rows[static_cast<std::size_t>(row)] = top + row;
  placement.left = (window_columns - kColumns) / 2;
  return placement;
}

}  // namespace zendrivo::console
