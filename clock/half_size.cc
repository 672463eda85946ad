/*
 * Samples the face's digit rows into block-element cells and centres them over the date line in
 * the grid. The layout is worked out afresh from the grid's size on each pass, so passes over the
 * same size and shape land on the same cells. Only a whole pass lays the ground, the hint and the
 * exit position; the digits and the date are written every time, over what an earlier whole pass
 * left.
 */
#include "clock/half_size.h"

#include <algorithm>

#include "clock/form_texts.h"
#include "clock/forms.h"
#include "clock/layout.h"

namespace zendrivo::clock {

namespace {

// A column past the end of a shorter row counts as empty. In quarters the last cell, column 37,
// asks for picture columns 74 and 75, and 75 is already outside the area.
bool BlockAt(const DigitRows& digits, int row, int column) {
  const std::string& text = digits[static_cast<std::size_t>(row)];
  return static_cast<std::size_t>(column) < text.size() &&
         static_cast<unsigned char>(text[static_cast<std::size_t>(column)]) == console::kFullBlock;
}

}  // namespace

void DrawHalfSize(const ClockFace& face, HalfShape shape, bool whole, console::Grid& grid) {
  const int rows = grid.rows();
  const int columns = grid.columns();
  const int digit_rows = HalfDigitRows(shape);
  const int digit_columns = HalfDigitColumns(shape);
  const int fewest_rows = digit_rows + 1;
  const int side = columns >= digit_columns + 2 ? 1 : 0;
  // In quarters fewest_rows is 8: 9 rows add the gap, 10 the hint and 12 both margins, so the
  // height never outgrows the window.
  const int gap = rows >= fewest_rows + 1 ? 1 : 0;
  const int hint = rows >= fewest_rows + 2 ? 1 : 0;
  const int margin = rows >= fewest_rows + 4 ? 1 : 0;
  const int height = margin + digit_rows + gap + 1 + hint + margin;
  const int width = side + digit_columns + side;
  const int top = std::max(0, (rows - height) / 2);
  const int left = std::max(0, (columns - width) / 2);
  const int digits_top = top + margin;
  const int date_row = digits_top + digit_rows + gap;
  if (whole) {
    for (int row = top; row < top + height; ++row) {
      grid.Fill(row, left, width, console::Coloured(U' ', kGroundAttribute));
    }
    if (hint != 0) WriteCentred(grid, date_row + 1, left, width, HintFor(width), kBannerAttribute);
    for (int row = digits_top; row < digits_top + digit_rows; ++row) {
      grid.Rewrite(row, left, left + width - 1);
    }
    grid.Rewrite(date_row, left, left + width - 1);
    // Counted from 1, unlike the grid's rows: the row under the form, or the window's last row
    // where none is left.
    grid.exit = console::WindowPosition{std::min(rows, top + height + 1), left + 1};
  }
  // Where a cell stands for one row or one column, that cell of the digit
  // area fills both quarters of it.
  const int down = RowsPerCell(shape) - 1;
  const int across = ColumnsPerCell(shape) - 1;
  for (int row = 0; row < digit_rows; ++row) {
    for (int column = 0; column < digit_columns; ++column) {
      const int r = RowsPerCell(shape) * row;
      const int c = ColumnsPerCell(shape) * column;
      const unsigned set = (BlockAt(face.digits, r, c) ? 1U : 0U) |
                           (BlockAt(face.digits, r, c + across) ? 2U : 0U) |
                           (BlockAt(face.digits, r + down, c) ? 4U : 0U) |
                           (BlockAt(face.digits, r + down, c + across) ? 8U : 0U);
      grid.at(digits_top + row, left + side + column) =
          console::Coloured(QuarterBlock(set), kTimeAttribute);
    }
  }
  WriteCentred(grid, date_row, left, width, face.date_line, kTimeAttribute);
}

}  // namespace zendrivo::clock
