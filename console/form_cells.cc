/*
 * Builds the cell rectangles of the clock's other forms: Blank sizes and fills one, then Write
 * lays text over it through FormCellOf.
 */
#include "console/form_cells.h"

namespace zendrivo::console {

FormCell FormCellOf(const Cell& cell) {
  if (cell.character == kFullBlock) return FormCell{kFullBlockCharacter, cell.attribute};
  if (cell.character >= 0x20 && cell.character <= 0x7e) {
    return FormCell{cell.character, cell.attribute};
  }
  return FormCell{U'?', cell.attribute};
}

FormCells FormCells::Blank(int top, int left, int rows, int columns, std::uint8_t attribute) {
  FormCells form;
  form.top = top;
  form.left = left;
  // A negative size becomes 0, so the product below cannot turn into a huge size_t.
  form.rows = rows > 0 ? rows : 0;
  form.columns = columns > 0 ? columns : 0;
  form.cells.assign(static_cast<std::size_t>(form.rows * form.columns), FormCell{U' ', attribute});
  return form;
}

void FormCells::Write(int row, int column, std::string_view text, std::uint8_t attribute) {
  if (row < 0 || row >= rows) return;
  for (const char c : text) {
    if (column >= 0 && column < columns) {
      at(row, column) = FormCellOf(Cell{static_cast<unsigned char>(c), attribute});
    }
    // Advances for cut characters too: text written from column -2 shows from its third character,
    // at column 0.
    ++column;
  }
}

}  // namespace zendrivo::console
