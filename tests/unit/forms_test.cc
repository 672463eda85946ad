#include "clock/forms.h"

#include <gtest/gtest.h>

#include <string>

#include "clock/glyphs.h"
#include "clock/window_drawing.h"
#include "clock_picture.h"
#include "picture.h"

namespace zendrivo::clock {
namespace {

TEST(FormsTest, EachWindowSizeHasItsForm) {
  using enum FormKind;
  constexpr FormOptions kUtf8{true, false};
  constexpr FormOptions kAscii{false, false};
  constexpr FormOptions kFill{true, true};
  constexpr FormOptions kHalves{true, false, false};
  const struct {
    int rows;
    int columns;
    FormOptions options;
    PictureForm form;
  } cases[] = {
      {25, 80, kUtf8, {kPicture}},
      {67, 240, kUtf8, {kPicture}},
      {20, 80, kUtf8, {kPicture}},
      // Too small for the picture: half size from 38 x 8 in UTF-8.
      {19, 80, kUtf8, {kHalfSize}},
      {25, 79, kUtf8, {kHalfSize}},
      {8, 38, kUtf8, {kHalfSize}},
      {7, 200, kUtf8, {kText}},
      {40, 37, kUtf8, {kText}},
      // The time as text in any other locale, from 8 columns.
      {19, 80, kAscii, {kText}},
      {1, 8, kAscii, {kText}},
      {25, 7, kUtf8, {kNothing}},
      // --fill: twice the size from 156 x 37, thrice from 231 x 53.
      {36, 240, kFill, {kPicture}},
      {67, 155, kFill, {kPicture}},
      {37, 156, kFill, {kScaled, 2}},
      {50, 160, kFill, {kScaled, 2}},
      {67, 240, kFill, {kScaled, 3}},
      {52, 240, kFill, {kScaled, 2}},
      {53, 231, kFill, {kScaled, 3}},
      {300, 1000, kFill, {kScaled, 13}},
      {512, 2048, kFill, {kScaled, 27}},
      {65535, 65535, kFill, {kPicture}},
      {19, 80, kFill, {kHalfSize}},
      // --fill in any locale: only full blocks and ASCII.
      {67, 240, FormOptions{false, true}, {kScaled, 3}},
      // A font without the quadrants: half height from 75 x 8, else half
      // width from 38 x 15, else the text.
      {19, 80, kHalves, {kHalfSize, 1, HalfShape::kHalfHeight}},
      {8, 75, kHalves, {kHalfSize, 1, HalfShape::kHalfHeight}},
      {25, 79, kHalves, {kHalfSize, 1, HalfShape::kHalfHeight}},
      {25, 74, kHalves, {kHalfSize, 1, HalfShape::kHalfWidth}},
      {15, 38, kHalves, {kHalfSize, 1, HalfShape::kHalfWidth}},
      {14, 74, kHalves, {kText}},
      {7, 200, kHalves, {kText}},
      {40, 37, kHalves, {kText}},
      {67, 240, FormOptions{true, true, false}, {kScaled, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows) +
                 (c.options.quadrants ? "" : " halves"));
    const PictureForm form = ChooseForm(c.rows, c.columns, c.options);
    EXPECT_EQ(form.kind, c.form.kind);
    EXPECT_EQ(form.scale, c.form.scale);
    EXPECT_EQ(form.shape, c.form.shape);
  }
}

// Whatever the window's size, the grid drawn is the window's, and the
// cursor's place at the end and the spans to rewrite lie inside it.
TEST(FormsTest, EveryFormFitsItsWindow) {
  const GlyphTable glyphs = LoadGlyphTable();
  console::Screen screen = testing::ScreenOf(testing::ClockPicture("24:00:00", "31.12.2024"));
  ClockFace face{"24:00:00", DigitRowTexts(glyphs, "24:00:00"), "Datum: 31.12.2024"};
  const int sizes_rows[] = {1,  2,  3,  7,  8,  9,  10, 11, 12, 14, 15,
                            16, 17, 18, 19, 20, 25, 36, 37, 52, 53, 67};
  const int sizes_columns[] = {1,  7,  8,  9,  10, 16, 17, 18,  21,  23,  37,  38, 39,
                               40, 74, 75, 76, 77, 79, 80, 155, 156, 231, 240};
  const struct {
    bool block_elements;
    bool quadrants;
    bool fill;
  } kinds[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const int rows : sizes_rows) {
    for (const int columns : sizes_columns) {
      for (const auto& kind : kinds) {
        SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows) +
                     (kind.block_elements ? " UTF-8" : "") + (kind.quadrants ? "" : " halves"));
        WindowDrawing drawing(kind.fill);
        console::Grid grid;
        drawing.Draw(console::WindowShape{rows, columns, kind.block_elements, kind.quadrants},
                     screen, face, grid);
        EXPECT_EQ(grid.rows(), rows);
        EXPECT_EQ(grid.columns(), columns);
        EXPECT_GE(grid.exit.row, 1);
        EXPECT_LE(grid.exit.row, rows);
        EXPECT_GE(grid.exit.column, 1);
        EXPECT_LE(grid.exit.column, columns);
        for (const console::RowSpan& span : grid.rewrites()) {
          EXPECT_GE(span.row, 0);
          EXPECT_LT(span.row, rows);
          EXPECT_GE(span.first, 0);
          EXPECT_LE(span.first, span.last);
          EXPECT_LT(span.last, columns);
        }
        const bool shows_time = drawing.form().kind != FormKind::kNothing;
        EXPECT_EQ(grid.rewrites().empty(), !shows_time);
      }
    }
  }
}

}  // namespace
}  // namespace zendrivo::clock
