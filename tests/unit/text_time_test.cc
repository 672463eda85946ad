/*
 * Checks the small text form of the clock, cut from a full clock picture and centred in a window
 * of a given size. A table pairs window sizes with the expected rows, position and exit point, and
 * the date line shrinks or goes as room runs out.
 */
#include "console/text_time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock_picture.h"
#include "picture.h"

namespace zendrivo::console {
namespace {

// Padding spaces stay in the strings, so comparing them also checks the form's width and the
// centring within it.
std::vector<std::string> RowsOf(const FormCells& form) {
  std::vector<std::string> rows;
  for (int row = 0; row < form.rows; ++row) {
    std::string text;
    for (int column = 0; column < form.columns; ++column) {
      text.push_back(static_cast<char>(form.at(row, column).character));
    }
    rows.push_back(text);
  }
  return rows;
}

TEST(TextTimeTest, TheTimeAndWhatFitsOfTheDate) {
  // The time shown comes from the argument, not from this picture: one case passes 24:00:00.
  const Screen clock = testing::ScreenOf(testing::ClockPicture("12:34:56", "07.03.2024"));
  const struct {
    const char* what;
    int rows;
    int columns;
    const char* time;
    int top;
    int left;
    std::vector<std::string> shown;
  } cases[] = {
      {"the whole date line",
       24,
       79,
       "12:34:56",
       11,
       31,
       {"    12:34:56     ", "Datum: 07.03.2024"}},
      {"the date alone", 2, 16, "12:34:56", 0, 3, {" 12:34:56 ", "07.03.2024"}},
      {"no room for the date", 5, 9, "12:34:56", 2, 0, {"12:34:56"}},
      {"no row for the date", 1, 80, "24:00:00", 0, 36, {"24:00:00"}},
      {"no time told: the date", 3, 20, "", 1, 1, {"Datum: 07.03.2024"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FormCells form = TextTime(clock.cells(), c.time, c.rows, c.columns);
    EXPECT_EQ(form.top, c.top);
    EXPECT_EQ(form.left, c.left);
    EXPECT_EQ(RowsOf(form), c.shown);
    // Counts from 1, one row below the form but held to the last window row: with 2 rows, 0 + 2 +
    // 1 = 3 becomes 2.
    EXPECT_EQ(form.exit, (WindowPosition{std::min(c.rows, c.top + form.rows + 1), c.left + 1}));
    for (const FormCell& cell : form.cells) EXPECT_EQ(cell.attribute, 0x71) << "blue on grey";
  }
}

}  // namespace
}  // namespace zendrivo::console
