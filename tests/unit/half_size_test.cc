#include "console/half_size.h"

#include <gtest/gtest.h>

#include <string>

#include "clock_picture.h"
#include "picture.h"

namespace zendrivo::console {
namespace {

// The block element for the four picture cells a cell stands for, as a user
// sees it: upper left, upper right, lower left, lower right, '#' a block.
const struct {
  const char* quarters;
  char32_t shown;
} kQuarterBlocks[] = {
    {"....", U' '},      {"#...", U'\u2598'}, {".#..", U'\u259d'}, {"##..", U'\u2580'},
    {"..#.", U'\u2596'}, {"#.#.", U'\u258c'}, {".##.", U'\u259e'}, {"###.", U'\u259b'},
    {"...#", U'\u2597'}, {"#..#", U'\u259a'}, {".#.#", U'\u2590'}, {"##.#", U'\u259c'},
    {"..##", U'\u2584'}, {"#.##", U'\u2599'}, {".###", U'\u259f'}, {"####", U'\u2588'},
};

TEST(HalfSizeTest, FourCellsOfTheDigitsBecomeOneBlockElement) {
  Screen screen;
  screen.SetColour(1, 7);
  screen.ClearScreen();
  const std::string block(1, static_cast<char>(kFullBlock));
  int column = 4;
  for (const auto& pattern : kQuarterBlocks) {
    for (int k = 0; k < 4; ++k) {
      if (pattern.quarters[k] != '#') continue;
      screen.MoveCursor(6 + k / 2, column + k % 2);
      screen.WriteText(block);
    }
    column += 2;
  }
  // A block in another colour keeps its colour on the cell's ground.
  screen.SetColour(4, 7);
  screen.MoveCursor(19, 79);
  screen.WriteText(block);

  const FormCells form = HalfSize(screen.cells(), 8, 38);
  for (int k = 0; k < 16; ++k) {
    SCOPED_TRACE(kQuarterBlocks[k].quarters);
    EXPECT_EQ(form.at(0, k).character, kQuarterBlocks[k].shown);
    EXPECT_EQ(form.at(0, k).attribute, 0x71);
  }
  EXPECT_EQ(form.at(6, 37).character, U'\u2597');
  EXPECT_EQ(form.at(6, 37).attribute, 0x74);
}

// Without the quadrants a cell stands for two rows of one column or one row
// of two columns, in the halves and the full block alone, and the digits
// keep their place: each picture cell of the digit area is one half.
TEST(HalfSizeTest, TheHalfShapesShowEachPictureCellAsAHalf) {
  const Screen clock = testing::ScreenOf(testing::ClockPicture("12:34:56", "07.03.2024"));
  const struct {
    HalfShape shape;
    int rows;
    int columns;
    std::u32string halves;  // none, the first cell only, the second only, both
  } cases[] = {
      {HalfShape::kHalfHeight, 8, 75, U" \u2580\u2584\u2588"},
      {HalfShape::kHalfWidth, 15, 38, U" \u258c\u2590\u2588"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    const FormCells form = HalfSize(clock.cells(), c.rows, c.columns, c.shape);
    ASSERT_EQ(form.rows, c.rows);
    ASSERT_EQ(form.columns, c.columns);
    const int down = c.shape == HalfShape::kHalfHeight ? 1 : 0;
    const int across = 1 - down;
    for (int row = 0; row + 1 < form.rows; ++row) {
      for (int column = 0; column < form.columns; ++column) {
        const auto block = [&](int r, int k) {
          return k < kDigitAreaColumns &&
                 PictureCell(clock.cells(), kDigitAreaTop + r, kDigitAreaLeft + k).character ==
                     kFullBlock;
        };
        const int r = row * (1 + down);
        const int k = column * (1 + across);
        const unsigned which = (block(r, k) ? 1U : 0U) | (block(r + down, k + across) ? 2U : 0U);
        EXPECT_EQ(form.at(row, column).character, c.halves[which]) << row << ", " << column;
      }
    }
    std::string date;
    for (int column = 0; column < form.columns; ++column) {
      date.push_back(static_cast<char>(form.at(form.rows - 1, column).character));
    }
    EXPECT_NE(date.find("Datum: 07.03.2024"), std::string::npos) << date;
  }
}

TEST(HalfSizeTest, StandsCentredWithRoomToSpare) {
  const Screen clock = testing::ScreenOf(testing::ClockPicture("12:34:56", "07.03.2024"));
  const struct {
    int rows;
    int columns;
    int top;
    int left;
    int form_rows;
    int form_columns;
    int date_row;  // in the form, from 0
    WindowPosition exit;
  } cases[] = {
      {8, 38, 0, 0, 8, 38, 7, {8, 1}},      {9, 39, 0, 0, 9, 38, 8, {9, 1}},
      {10, 40, 0, 0, 9, 40, 8, {10, 1}},    {11, 50, 0, 5, 11, 40, 9, {11, 6}},
      {19, 79, 4, 19, 11, 40, 9, {15, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    const FormCells form = HalfSize(clock.cells(), c.rows, c.columns);
    EXPECT_EQ(form.top, c.top);
    EXPECT_EQ(form.left, c.left);
    EXPECT_EQ(form.rows, c.form_rows);
    EXPECT_EQ(form.columns, c.form_columns);
    std::string date;
    for (int column = 0; column < form.columns; ++column) {
      date.push_back(static_cast<char>(form.at(c.date_row, column).character));
    }
    const std::string margin(static_cast<std::size_t>(form.columns - 17) / 2, ' ');
    EXPECT_EQ(date,
              margin + "Datum: 07.03.2024" +
                  std::string(static_cast<std::size_t>(form.columns) - 17 - margin.size(), ' '));
    EXPECT_EQ(form.exit, c.exit);
  }
}

}  // namespace
}  // namespace zendrivo::console
