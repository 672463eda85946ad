/*
 * Keeps a cursor and a current attribute over a flat array of cells. Writing stamps that attribute
 * into each cell, so a later colour change leaves cells already written as they are. Arguments are
 * checked before a member is assigned, which is what keeps a refused call without effect.
 */
#include "console/screen.h"

#include <algorithm>

namespace zendrivo::console {

namespace {
void Require(bool condition) {
  if (!condition) throw RefusedCall();
}
}  // namespace

void Screen::SetColour(int foreground, int background) {
  Require(foreground >= 0 && foreground <= 31 && background >= 0 && background <= 15);
  attribute_ = AttributeFor(foreground, background);
}

void Screen::ClearScreen() {
  cells_.fill(Cell{' ', attribute_});
  row_ = 1;
  column_ = 1;
}

void Screen::MoveCursor(int row, int column) {
  Require(row >= 1 && row <= kRows && column >= 1 && column <= kColumns);
  row_ = row;
  column_ = column;
}

void Screen::MoveCursor(int column) {
  Require(column >= 1 && column <= kColumns);
  column_ = column;
}

void Screen::WriteText(std::string_view text) {
  if (text.empty()) return;
  // Column 75 leaves room for 6 characters, so 7 start on the next row; column 81 leaves none.
  // From column 1 a longer text stays, as a new row would give it no more room.
  const auto room = static_cast<std::size_t>(kColumns + 1 - column_);
  if (text.size() > room && column_ != 1) LineEnd();
  // Row by row through plain pointers, so that a cell costs little even in
  // an unoptimised build.
  const char* next = text.data();
  const char* const end = next + text.size();
  while (next != end) {
    // Wrapping waits for a further character, so a text that ends in column 80 does not scroll.
    if (column_ > kColumns) LineEnd();
    const std::ptrdiff_t left_in_row = kColumns + 1 - column_;
    const char* const stop = end - next > left_in_row ? next + left_in_row : end;
    Cell* cell = &CellAt(row_, column_);
    column_ += static_cast<int>(stop - next);
    while (next != stop) *cell++ = Cell{static_cast<unsigned char>(*next++), attribute_};
  }
}

void Screen::WriteLine(std::string_view text) {
  WriteText(text);
  LineEnd();
}

void Screen::LineEnd() {
  column_ = 1;
  if (row_ < kRows - 1) {
    ++row_;
    return;
  }
  // Rows 1-24 scroll; row 25 stays where it is.
  const auto row_cells = static_cast<std::ptrdiff_t>(kColumns);
  // Rows 2-24 move onto 1-23. The ranges overlap, and the forward copy is right only because the
  // target begins first.
  std::copy(cells_.begin() + row_cells, cells_.begin() + (kRows - 1) * row_cells, cells_.begin());
  std::fill(cells_.begin() + (kRows - 2) * row_cells, cells_.begin() + (kRows - 1) * row_cells,
            Cell{' ', attribute_});
  // From row 25 too, the cursor goes to row 24.
  row_ = kRows - 1;
}

}  // namespace zendrivo::console
