/*
 * Draws the plain-text clock into grids of shrinking size and checks which lines survive. Each
 * table row gives a window size and the block expected in it; one loop then compares the text, the
 * exit position, every cell's colouring and the spans marked for redrawing.
 */
#include "clock/text_time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture.h"

namespace zendrivo::clock {
namespace {

TEST(TextTimeTest, TheTimeAndWhatFitsOfTheDateAndTheHint) {
  const struct {
    const char* what;
    int rows;
    int columns;
    const char* time;
    // Zero-based and centred, rounding down: 3 lines of 23 characters in 24 x 79 start at row (24
    // - 3) / 2 = 10, column (79 - 23) / 2 = 28.
    int top;
    int left;
    // Lines of one case must be equally long, blanks included, because the first one's length
    // serves as the block's width.
    std::vector<std::string> shown;
  } cases[] = {
      {"the whole date line and the hint",
       24,
       79,
       "12:34:56",
       10,
       28,
       {"       12:34:56        ", "   Datum: 07.03.2024   ", " Beenden mit Esc-Taste "}},
      {"the hint alone",
       3,
       21,
       "12:34:56",
       0,
       0,
       {"      12:34:56       ", "  Datum: 07.03.2024  ", "Beenden mit Esc-Taste"}},
      {"no room for the hint", 3, 20, "12:34:56", 0, 1, {"    12:34:56     ", "Datum: 07.03.2024"}},
      {"the date alone", 2, 16, "12:34:56", 0, 3, {" 12:34:56 ", "07.03.2024"}},
      {"no room for the date", 5, 9, "12:34:56", 2, 0, {"12:34:56"}},
      {"no row for the date", 1, 80, "24:00:00", 0, 36, {"24:00:00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ClockFace face{c.time, {}, "Datum: 07.03.2024"};
    console::Grid grid(c.rows, c.columns);
    DrawTextTime(face, true, grid);
    const std::vector<std::string> rows = testing::TextRows(grid);
    const auto width = c.shown.front().size();
    for (std::size_t k = 0; k < c.shown.size(); ++k) {
      EXPECT_EQ(rows[static_cast<std::size_t>(c.top) + k].substr(static_cast<std::size_t>(c.left),
                                                                 width),
                c.shown[k]);
    }
    const int height = static_cast<int>(c.shown.size());
    // One-based, on the row under the block but held to the window's last: 10 + 3 + 1 = 14 in the
    // first case, min(3, 4) = 3 in the second.
    EXPECT_EQ(grid.exit, (console::WindowPosition{std::min(c.rows, c.top + height + 1), c.left + 1}));
    // The time and the date blue on grey, the hint white on red, the rest
    // the window's own.
    for (int row = 0; row < c.rows; ++row) {
      for (int column = 0; column < c.columns; ++column) {
        const console::GridCell& cell = grid.at(row, column);
        const bool inside = row >= c.top && row < c.top + height && column >= c.left &&
                            column < c.left + static_cast<int>(width);
        EXPECT_EQ(cell.plain == 0, inside) << row << "," << column;
        if (inside && row - c.top < 2) {
          EXPECT_EQ(cell.attribute, 0x71) << row << "," << column;
        }
      }
    }
    // The time and the date are rewritten at every redraw, the hint is not.
    const std::size_t rewritten = c.shown.size() == 3 ? 2 : c.shown.size();
    // Fatal on a mismatch, so front() below is not reached with an empty list.
    ASSERT_EQ(grid.rewrites().size(), rewritten);
    EXPECT_EQ(grid.rewrites().front(),
              (console::RowSpan{c.top, c.left, c.left + static_cast<int>(width) - 1}));
  }
}

}  // namespace
}  // namespace zendrivo::clock
