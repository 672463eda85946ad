/*
 * Maps picture rows to window rows. A window too small keeps the default placement, a tall one
 * shifts every row equally, and one in between drops gap rows until the rest fit.
 */
#include "clock/window_fit.h"

#include <cstddef>

#include "clock/layout.h"

namespace zendrivo::clock {

using console::kColumns;
using console::kRows;
using console::WindowPosition;

Placement Shifted(int top, int left, int columns) {
  Placement placement;
  for (int& row : placement.rows) row += top;
  placement.left = left;
  placement.columns = columns;
  return placement;
}

WindowFit FitWindow(int window_rows, int window_columns) {
  WindowFit fit;
  fit.window_rows = window_rows;
  fit.window_columns = window_columns;
  // A smaller window shows another form: no placement to find.
  if (window_rows < kFewestRows || window_columns < kColumns) return fit;
  // Division rounds down, so an odd spare column falls on the right: 83 columns give 1.
  const int left = (window_columns - kColumns) / 2;
  if (window_rows >= kRows) {
    fit.placement = Shifted((window_rows - kRows) / 2, left, window_columns);
    return fit;
  }

  std::array<int, kGaps.size()> kept{};
  for (std::size_t gap = 0; gap < kGaps.size(); ++gap) kept[gap] = kGaps[gap].size;
  // At 22 rows, three passes each take one row, comparing the gaps afresh.
  for (int lacking = kRows - window_rows; lacking > 0; --lacking) {
    std::size_t largest = 0;
    for (std::size_t gap = 1; gap < kept.size(); ++gap) {
      if (kept[gap] > kept[largest]) largest = gap;
    }
    --kept[largest];
  }

  Placement& placement = fit.placement;
  placement.left = left;
  placement.columns = window_columns;
  int window_row = 0;
  for (int row = 1; row <= kRows; ++row) {
    bool shown = true;
    for (std::size_t gap = 0; gap < kGaps.size(); ++gap) {
      // A gap from row 5 of size 4 with 2 kept hides rows 7 and 8.
      if (row >= kGaps[gap].first + kept[gap] && row < kGaps[gap].first + kGaps[gap].size) {
        shown = false;
      }
    }
    // Only shown rows advance the count, so window rows stay consecutive.
    placement.rows[static_cast<std::size_t>(row - 1)] = shown ? ++window_row : 0;
  }
  return fit;
}

WindowPosition ExitPosition(const WindowFit& fit) {
  return WindowPosition{fit.placement.rows[kExitRow - 1], fit.placement.left + 1};
}

}  // namespace zendrivo::clock
