#include "console/half_size.h"

#include <algorithm>
#include <array>

#include "console/picture_form.h"
#include "console/picture_parts.h"

namespace zendrivo::console {

namespace {

// The block element of each set of quarters: bit 0 the upper left, 1 the
// upper right, 2 the lower left, 3 the lower right.
// clang-format off
constexpr std::array<char32_t, 16> kQuarterBlocks = {
    U' ',      U'\u2598', U'\u259d', U'\u2580', U'\u2596', U'\u258c', U'\u259e', U'\u259b',
    U'\u2597', U'\u259a', U'\u2590', U'\u259c', U'\u2584', U'\u2599', U'\u259f', U'\u2588',
};
// clang-format on

// One cell of the half-size digits from the four picture cells it covers:
// the blocks' colour as its foreground, the others' as its background.
FormCell Quarters(const Cells& cells, int row, int column) {
  const std::array<const Cell*, 4> quarter = {
      &PictureCell(cells, row, column), &PictureCell(cells, row, column + 1),
      &PictureCell(cells, row + 1, column), &PictureCell(cells, row + 1, column + 1)};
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
  return FormCell{kQuarterBlocks[set], static_cast<std::uint8_t>((ground->attribute & 0x70) |
                                                                 (block->attribute & 0x8f))};
}

}  // namespace

FormCells HalfSize(const Cells& cells, int rows, int columns) {
  const int side = columns >= kHalfSizeColumns + 2 ? 1 : 0;
  const int gap = rows >= kHalfSizeFewestRows + 1 ? 1 : 0;
  const int margin = rows >= kHalfSizeFewestRows + 3 ? 1 : 0;
  const int height = margin + kHalfSizeRows + gap + 1 + margin;
  const int width = side + kHalfSizeColumns + side;
  FormCells form =
      FormCells::Blank(std::max(0, (rows - height) / 2), std::max(0, (columns - width) / 2), height,
                       width, GroundAttribute(cells));
  for (int row = 0; row < kHalfSizeRows; ++row) {
    for (int column = 0; column < kHalfSizeColumns; ++column) {
      form.at(margin + row, side + column) =
          Quarters(cells, kDigitAreaTop + 2 * row, kDigitAreaLeft + 2 * column);
    }
  }
  const PictureText date = DateLine(cells);
  const int date_row = margin + kHalfSizeRows + gap;
  form.Write(date_row, (width - static_cast<int>(date.text.size())) / 2, date.text, date.attribute);
  form.exit = WindowPosition{std::min(rows, form.top + date_row + 2), form.left + 1};
  return form;
}

}  // namespace zendrivo::console
