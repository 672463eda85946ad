#include "console/half_size.h"

#include <algorithm>
#include <array>

#include "console/picture_parts.h"

namespace zendrivo::console {

namespace {

// One cell of the half-size digits from the picture cells it covers, whose
// upper left is at `row`, `column`: the blocks' colour as its foreground,
// the others' as its background. Where the cell stands for one row or one
// column, that picture cell fills both quarters of it.
FormCell Quarters(const Cells& cells, int row, int column, HalfShape shape) {
  const int down = RowsPerCell(shape) - 1;
  const int across = ColumnsPerCell(shape) - 1;
  const std::array<const Cell*, 4> quarter = {
      &PictureCell(cells, row, column), &PictureCell(cells, row, column + across),
      &PictureCell(cells, row + down, column), &PictureCell(cells, row + down, column + across)};
  unsigned set = 0;
  const Cell* block = nullptr;
  const Cell* ground = nullptr;
  for (unsigned k = 0; k < quarter.size(); ++k) {
    if (quarter[k]->character == kFullBlock) {
      set |= 1U << k;
      if (block == nullptr) block = quarter[k];
    } else if (ground == nullptr) {
      ground = quarter[k];
    }
  }
  if (block == nullptr) block = quarter[0];
  if (ground == nullptr) ground = quarter[0];
  return FormCell{QuarterBlock(set), static_cast<std::uint8_t>((ground->attribute & 0x70) |
                                                               (block->attribute & 0x8f))};
}

}  // namespace

FormCells HalfSize(const Cells& cells, int rows, int columns, HalfShape shape) {
  const int digit_rows = HalfDigitRows(shape);
  const int digit_columns = HalfDigitColumns(shape);
  const int fewest_rows = digit_rows + 1;
  const int side = columns >= digit_columns + 2 ? 1 : 0;
  const int gap = rows >= fewest_rows + 1 ? 1 : 0;
  const int margin = rows >= fewest_rows + 3 ? 1 : 0;
  const int height = margin + digit_rows + gap + 1 + margin;
  const int width = side + digit_columns + side;
  FormCells form =
      FormCells::Blank(std::max(0, (rows - height) / 2), std::max(0, (columns - width) / 2), height,
                       width, GroundAttribute(cells));
  for (int row = 0; row < digit_rows; ++row) {
    for (int column = 0; column < digit_columns; ++column) {
      form.at(margin + row, side + column) =
          Quarters(cells, kDigitAreaTop + RowsPerCell(shape) * row,
                   kDigitAreaLeft + ColumnsPerCell(shape) * column, shape);
    }
  }
  const PictureText date = DateLine(cells);
  const int date_row = margin + digit_rows + gap;
  form.Write(date_row, (width - static_cast<int>(date.text.size())) / 2, date.text, date.attribute);
  form.exit = WindowPosition{std::min(rows, form.top + date_row + 2), form.left + 1};
  return form;
}

}  // namespace zendrivo::console
