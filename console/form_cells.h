// The cells of a form of the clock other than the 80 x 25 picture (the
// half-size digits, the time as text, the digits scaled to fill the
// window): a rectangle of window cells at a place in the window. Each cell
// holds a Unicode character and a PC attribute byte, as the picture's
// cells do; the encoder turns both into what the terminal can show.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "console/window_fit.h"

namespace zendrivo::console {

inline constexpr char32_t kFullBlockCharacter = U'\u2588';

struct FormCell {
  char32_t character = U' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const FormCell&, const FormCell&) = default;
};

// A cell of the picture as a form's cell: the full block as U+2588,
// printable ASCII as itself, anything else as '?', as the picture shows it.
FormCell FormCellOf(const Cell& cell);

struct FormCells {
  int top = 0;  // window rows above the rectangle
  int left = 0;
  int rows = 0;
  int columns = 0;
  std::vector<FormCell> cells;  // row after row
  // Where the cursor rests between frames and at the end: under the date.
  WindowPosition exit;

  // An empty rectangle of `rows` x `columns` cells in `attribute`.
  static FormCells Blank(int top, int left, int rows, int columns, std::uint8_t attribute);
  // row and column from 0, inside the rectangle.
  FormCell& at(int row, int column) {
    return cells[static_cast<std::size_t>(row * columns + column)];
  }
  const FormCell& at(int row, int column) const {
    return cells[static_cast<std::size_t>(row * columns + column)];
  }
  // Writes `text`, code page 437, from `row`, `column` in `attribute`, cut
  // at the rectangle's edge.
  void Write(int row, int column, std::string_view text, std::uint8_t attribute);
  friend bool operator==(const FormCells&, const FormCells&) = default;
};

}  // namespace zendrivo::console
