/*
 * Paints the frame, the banner, the hint and the ground on a whole pass, and the enlarged digits
 * and the date line on every pass. Positions follow from the grid's size and the scale alone, so a
 * later pass overwrites exactly the digit cells of the one before.
 */
#include "clock/scaled_picture.h"

#include <algorithm>

#include "clock/decoration.h"
#include "clock/form_texts.h"
#include "clock/layout.h"

namespace zendrivo::clock {

void DrawScaledPicture(const ClockFace& face, int scale, bool whole, console::Grid& grid) {
  const int rows = grid.rows();
  const int columns = grid.columns();
  const int digit_rows = kDigitAreaRows * scale;
  const int digit_columns = kDigitAreaColumns * scale;
  // The digits, the gap of two scales and the date row. At scale 2 that is 28 + 4 + 1 = 33; in 40
  // rows the digits then start at row 3 and the date stands on row 35.
  const int group = digit_rows + 2 * scale + 1;
  const int digits_top = 1 + (rows - 2 - group) / 2;
  const int digits_left = (columns - digit_columns) / 2;
  const int date_row = digits_top + group - 1;
  const console::GridCell ground = console::Coloured(U' ', kGroundAttribute);
  const console::GridCell block =
      console::Coloured(console::kFullBlockCharacter, kFrameAttribute);
  if (whole) {
    grid.Fill(0, 0, columns, block);
    grid.Fill(rows - 1, 0, columns, block);
    for (int row = 1; row < rows - 1; ++row) {
      grid.at(row, 0) = block;
      grid.Fill(row, 1, columns - 2, ground);
      grid.at(row, columns - 1) = block;
    }
    WriteCentred(grid, 0, 0, columns, kTitleBanner, kBannerAttribute);
    WriteCentred(grid, rows - 1, 0, columns, kExitHint, kBannerAttribute);
    for (int row = digits_top; row < digits_top + digit_rows; ++row) {
      grid.Rewrite(row, digits_left, digits_left + digit_columns - 1);
    }
    const int date_left = (columns - kDateLineLength) / 2;
    grid.Rewrite(date_row, date_left, date_left + kDateLineLength - 1);
    // The date row counts from 0 and the exit position from 1, so adding 2 gives the row under the
    // date.
    grid.exit = console::WindowPosition{date_row + 2, 1};
  }
  const console::GridCell digit = console::Coloured(console::kFullBlockCharacter, kTimeAttribute);
  for (int row = 0; row < kDigitAreaRows; ++row) {
    const std::string& text = face.digits[static_cast<std::size_t>(row)];
    const int top = digits_top + row * scale;
    // One row of the area scaled, then copied to the rows under it.
    grid.Fill(top, digits_left, digit_columns, ground);
    // The ground just laid across the full width stands for the spaces and for columns past a
    // shorter text, and wipes the previous time's blocks. At scale 3, text column 10 fills cells
    // 30 to 32 of the area.
    for (std::size_t column = 0; column < text.size(); ++column) {
      if (static_cast<unsigned char>(text[column]) != console::kFullBlock) continue;
      grid.Fill(top, digits_left + static_cast<int>(column) * scale, scale, digit);
    }
    for (int copy = 1; copy < scale; ++copy) {
      std::copy(&grid.at(top, digits_left), &grid.at(top, digits_left) + digit_columns,
                &grid.at(top + copy, digits_left));
    }
  }
  WriteCentred(grid, date_row, 0, columns, face.date_line, kTimeAttribute);
}

}  // namespace zendrivo::clock
