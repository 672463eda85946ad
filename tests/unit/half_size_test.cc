#include "clock/half_size.h"

#include <gtest/gtest.h>

#include <string>

#include "clock/glyphs.h"
#include "picture.h"

namespace zendrivo::clock {
namespace {

using console::Grid;
using console::WindowPosition;

// The block element for the four cells of the digit area a cell stands
// for, as a user sees it: upper left, upper right, lower left, lower right,
// '#' a block.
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
  ClockFace face;
  face.date_line = "Datum: 07.03.2024";
  const char block = static_cast<char>(console::kFullBlock);
  for (const auto& pattern : kQuarterBlocks) {
    for (int k = 0; k < 4; ++k) {
      face.digits[static_cast<std::size_t>(k / 2)].push_back(pattern.quarters[k] == '#' ? block
                                                                                         : ' ');
    }
  }
  // The last row's last cell of the widest time.
  face.digits[13] = std::string(74, ' ') + block;

  Grid grid(8, 38);
  DrawHalfSize(face, HalfShape::kQuarters, true, grid);
  for (int k = 0; k < 16; ++k) {
    SCOPED_TRACE(kQuarterBlocks[k].quarters);
    EXPECT_EQ(grid.at(0, k).character, kQuarterBlocks[k].shown);
    EXPECT_EQ(grid.at(0, k).attribute, 0x71);
  }
  EXPECT_EQ(grid.at(6, 37).character, U'\u2596');
}

// Without the quadrants a cell stands for two rows of one column or one row
// of two columns, in the halves and the full block alone, and the digits
// keep their place: each cell of the digit area is one half.
TEST(HalfSizeTest, TheHalfShapesShowEachCellOfTheDigitsAsAHalf) {
  const ClockFace face{"12:34:56", DigitRowTexts(LoadGlyphTable(), "12:34:56"),
                       "Datum: 07.03.2024"};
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
    Grid grid(c.rows, c.columns);
    DrawHalfSize(face, c.shape, true, grid);
    const int down = c.shape == HalfShape::kHalfHeight ? 1 : 0;
    const int across = 1 - down;
    for (int row = 0; row + 1 < c.rows; ++row) {
      for (int column = 0; column < c.columns; ++column) {
        const auto block = [&](int r, int k) {
          const std::string& text = face.digits[static_cast<std::size_t>(r)];
          return static_cast<std::size_t>(k) < text.size() &&
                 static_cast<unsigned char>(text[static_cast<std::size_t>(k)]) ==
                     console::kFullBlock;
        };
        const int r = row * (1 + down);
        const int k = column * (1 + across);
        const unsigned which = (block(r, k) ? 1U : 0U) | (block(r + down, k + across) ? 2U : 0U);
        EXPECT_EQ(char32_t{grid.at(row, column).character}, c.halves[which])
            << row << ", " << column;
      }
    }
    EXPECT_NE(testing::TextRows(grid).back().find("Datum: 07.03.2024"), std::string::npos);
  }
}

TEST(HalfSizeTest, StandsCentredWithRoomToSpareAndTheHintUnderTheDate) {
  ClockFace face{"12:34:56", DigitRowTexts(LoadGlyphTable(), "12:34:56"), "Datum: 07.03.2024"};
  const struct {
    int rows;
    int columns;
    int top;
    int left;
    int width;
    int date_row;  // in the window, from 0
    bool hint;
    WindowPosition exit;
  } cases[] = {
      {8, 38, 0, 0, 38, 7, false, {8, 1}},     {9, 39, 0, 0, 38, 8, false, {9, 1}},
      {10, 40, 0, 0, 40, 8, true, {10, 1}},    {11, 50, 0, 5, 40, 8, true, {11, 6}},
      {19, 79, 3, 19, 40, 12, true, {16, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    Grid grid(c.rows, c.columns);
    DrawHalfSize(face, HalfShape::kQuarters, true, grid);
    const std::vector<std::string> rows = testing::TextRows(grid);
    const auto part = [&](int row) {
      return rows[static_cast<std::size_t>(row)].substr(static_cast<std::size_t>(c.left),
                                                        static_cast<std::size_t>(c.width));
    };
    const auto centred = [&](const std::string& text) {
      const std::size_t margin = (static_cast<std::size_t>(c.width) - text.size()) / 2;
      return std::string(margin, ' ') + text +
             std::string(static_cast<std::size_t>(c.width) - text.size() - margin, ' ');
    };
    EXPECT_EQ(part(c.date_row), centred("Datum: 07.03.2024"));
    if (c.hint) {
      EXPECT_EQ(part(c.date_row + 1), centred(" Beenden mit Esc-Taste "));
      EXPECT_EQ(grid.at(c.date_row + 1, c.left + c.width / 2).attribute, 0x4f);
    }
    EXPECT_EQ(grid.at(c.top, c.left).plain, 0) << "the form's ground";
    if (c.left > 0) {
      EXPECT_NE(grid.at(c.top, c.left - 1).plain, 0) << "the window's own";
    }
    EXPECT_EQ(grid.exit, c.exit);
    // The digit rows and the date are rewritten at every redraw.
    ASSERT_FALSE(grid.rewrites().empty());
    EXPECT_EQ(grid.rewrites().back(), (console::RowSpan{c.date_row, c.left, c.left + c.width - 1}));
  }
}

}  // namespace
}  // namespace zendrivo::clock
