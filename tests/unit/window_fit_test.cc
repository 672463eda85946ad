#include "clock/window_fit.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zendrivo::clock {

using console::kColumns;
using console::kRows;
using console::WindowPosition;
namespace {

struct FitCase {
  int rows;
  int columns;
  int top;                       // rows above the picture
  int left;                      // columns left of it
  std::set<int> left_out;        // picture rows not shown
  WindowPosition exit_position;  // in the window
};

TEST(WindowFitTest, WholePictureFromTwentyRowsUp) {
  const FitCase cases[] = {
      {25, 80, 0, 0, {}, {23, 1}},
      {40, 120, 7, 20, {}, {30, 21}},
      {26, 81, 0, 0, {}, {23, 1}},
      // Spacer rows go from the largest gap (rows 2-5, 20-21, 23-24), on a
      // tie from the upper one, each from the end of its gap.
      {24, 80, 0, 0, {5}, {22, 1}},
      {23, 80, 0, 0, {4, 5}, {21, 1}},
      {22, 80, 0, 0, {3, 4, 5}, {20, 1}},
      {21, 80, 0, 0, {3, 4, 5, 21}, {19, 1}},
      {20, 80, 0, 0, {3, 4, 5, 21, 24}, {19, 1}},
      {20, 101, 0, 10, {3, 4, 5, 21, 24}, {19, 11}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
    const WindowFit fit = FitWindow(c.rows, c.columns);
    EXPECT_EQ(fit.placement.left, c.left);
    EXPECT_EQ(fit.placement.columns, c.columns);
    int window_row = c.top;
    for (int row = 1; row <= kRows; ++row) {
      const int expected = c.left_out.contains(row) ? 0 : ++window_row;
      EXPECT_EQ(fit.placement.rows[static_cast<std::size_t>(row - 1)], expected) << "row " << row;
    }
    EXPECT_LE(window_row, c.rows);
    EXPECT_EQ(ExitPosition(fit), c.exit_position);
    // The exit row is the one just under the date line (row 22).
    EXPECT_EQ(ExitPosition(fit).row, fit.placement.rows[21] + 1);
  }
}

}  // namespace
}  // namespace zendrivo::clock
