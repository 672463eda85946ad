/*
 * Checks which form the clock is drawn in for a window's size and options, and that the drawn form
 * stays inside the window. The first test runs a table of sizes through ChooseForm alone. The
 * second hands the chosen kind, scale and shape to the function that draws that form, always with
 * one fixed picture, and measures the cells and cursor place it returns. The sizes of the sweep
 * are picked around the thresholds in the table, so a threshold that moves concerns both tests.
 */
#include "console/picture_form.h"

#include <gtest/gtest.h>

#include <string>

#include "clock_picture.h"
#include "console/half_size.h"
#include "console/scaled_picture.h"
#include "console/text_time.h"
#include "picture.h"

namespace zendrivo::console {
namespace {

TEST(PictureFormTest, EachWindowSizeHasItsForm) {
  using enum FormKind;
  // The values are UTF-8, fill and quadrants, in that order. Where the third is left out it takes
  // its default, with which the table expects the quadrant form of half size.
  constexpr FormOptions kUtf8{true, false};
  constexpr FormOptions kAscii{false, false};
  constexpr FormOptions kFill{true, true};
  constexpr FormOptions kHalves{true, false, false};
  const struct {
    // Rows come first here, while the table's comments and the trace say columns x rows: {8, 38}
    // is the window called 38 x 8.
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
    // In the cases given, scale n needs 75n + 6 columns and 16n + 5 rows. A window of 1000 x 300
    // gets 13, as 13 takes 981 columns and 14 would take 1056.
    EXPECT_EQ(form.scale, c.form.scale);
    EXPECT_EQ(form.shape, c.form.shape);
  }
}

// Whatever the window's size, the form chosen lies inside it, and so does
// the cursor's place at the end.
TEST(PictureFormTest, EveryFormFitsItsWindow) {
  const Cells cells = testing::ScreenOf(testing::ClockPicture("24:00:00", "31.12.2024")).cells();
  // Pairs such as 7 and 8, 14 and 15, 36 and 37 lie just under and just at a threshold.
  const int sizes_rows[] = {1,  2,  3,  7,  8,  9,  10, 11, 12, 14,
                            15, 16, 17, 18, 19, 36, 37, 52, 53, 67};
  const int sizes_columns[] = {1,  7,  8,  9,  10, 16, 17,  18,  37,  38, 39,
                               40, 74, 75, 76, 77, 79, 155, 156, 231, 240};
  for (const int rows : sizes_rows) {
    for (const int columns : sizes_columns) {
      for (const FormOptions options :
           {FormOptions{true, true}, FormOptions{false, false}, FormOptions{true, false, false}}) {
        SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows) +
                     (options.utf8 ? " UTF-8" : "") + (options.quadrants ? "" : " halves"));
        const PictureForm form = ChooseForm(rows, columns, options);
        FormCells cells_shown;
        switch (form.kind) {
          case FormKind::kScaled:
            cells_shown = ScaledPicture(cells, rows, columns, form.scale);
            break;
          case FormKind::kHalfSize: cells_shown = HalfSize(cells, rows, columns, form.shape); break;
          case FormKind::kText: cells_shown = TextTime(cells, "24:00:00", rows, columns); break;
          // The picture at its own size and the empty form have no FormCells to measure; this
          // continues the loop over the options.
          default: continue;
        }
        // The offsets count from 0, so top + rows is one past the last row and may equal the
        // window's height.
        EXPECT_GE(cells_shown.top, 0);
        EXPECT_GE(cells_shown.left, 0);
        EXPECT_LE(cells_shown.top + cells_shown.rows, rows);
        EXPECT_LE(cells_shown.left + cells_shown.columns, columns);
        EXPECT_EQ(cells_shown.cells.size(),
                  static_cast<std::size_t>(cells_shown.rows * cells_shown.columns));
        // The exit counts from 1, as the terminal does, so the last row itself is allowed.
        EXPECT_GE(cells_shown.exit.row, 1);
        EXPECT_LE(cells_shown.exit.row, rows);
        EXPECT_GE(cells_shown.exit.column, 1);
        EXPECT_LE(cells_shown.exit.column, columns);
      }
    }
  }
}

}  // namespace
}  // namespace zendrivo::console
