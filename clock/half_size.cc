#include "clock/half_size.h"

#include <algorithm>
#include <array>

#include "clock/form_texts.h"
#include "clock/forms.h"
#include "clock/layout.h"

namespace zendrivo::clock {

namespace {

// The block element of each set of quarters: bit 0 the upper left, 1 the
// upper right, 2 the lower left, 3 the lower right.
// clang-format off
constexpr std::array<char32_t, 16> kQuarterBlocks = {
    U' ',      U'\u2598', U'\u259d', U'\u2580', U'\u2596', U'\u258c', U'\u259e', U'\u259b',
    U'\u2597', U'\u259a', U'\u2590', U'\u259c', U'\u2584', U'\u2599', U'\u259f', U'\u2588',
};
// clang-format on

bool BlockAt(const DigitRows& digits, int row, int column) {
  const std::string& text = digits[static_cast<std::size_t>(row)];
  return static_cast<std::size_t>(column) < text.size() &&
         static_cast<unsigned char>(text[static_cast<std::size_t>(column)]) == console::kFullBlock;
}

}  // namespace

void DrawHalfSize(const ClockFace& face, bool whole, console::Grid& grid) {
  const int rows = grid.rows();
  const int columns = grid.columns();
  const int side = columns >= kHalfSizeColumns + 2 ? 1 : 0;
  const int gap = rows >= kHalfSizeFewestRows + 1 ? 1 : 0;
  const int hint = rows >= kHalfSizeFewestRows + 2 ? 1 : 0;
  const int margin = rows >= kHalfSizeFewestRows + 4 ? 1 : 0;
  const int height = margin + kHalfSizeRows + gap + 1 + hint + margin;
  const int width = side + kHalfSizeColumns + side;
  const int top = std::max(0, (rows - height) / 2);
  const int left = std::max(0, (columns - width) / 2);
  const int digits_top = top + margin;
  const int date_row = digits_top + kHalfSizeRows + gap;
  if (whole) {
    for (int row = top; row < top + height; ++row) {
      grid.Fill(row, left, width, console::Coloured(U' ', kGroundAttribute));
    }
    if (hint != 0) WriteCentred(grid, date_row + 1, left, width, HintFor(width), kBannerAttribute);
    for (int row = digits_top; row < digits_top + kHalfSizeRows; ++row) {
      grid.Rewrite(row, left, left + width - 1);
    }
    grid.Rewrite(date_row, left, left + width - 1);
    grid.exit = console::WindowPosition{std::min(rows, top + height + 1), left + 1};
  }
  for (int row = 0; row < kHalfSizeRows; ++row) {
    for (int column = 0; column < kHalfSizeColumns; ++column) {
      const int r = 2 * row;
      const int c = 2 * column;
      const unsigned set = (BlockAt(face.digits, r, c) ? 1U : 0U) |
                           (BlockAt(face.digits, r, c + 1) ? 2U : 0U) |
                           (BlockAt(face.digits, r + 1, c) ? 4U : 0U) |
                           (BlockAt(face.digits, r + 1, c + 1) ? 8U : 0U);
      grid.at(digits_top + row, left + side + column) =
          console::Coloured(kQuarterBlocks[set], kTimeAttribute);
    }
  }
  WriteCentred(grid, date_row, left, width, face.date_line, kTimeAttribute);
}

}  // namespace zendrivo::clock
