// The 80 x 25 text screen of the PC colour text mode, as a pure cell buffer.
//
// Each cell holds a code page 437 character and an attribute byte
// (background mod 8) * 16 + (foreground mod 16), plus 128 for a blinking
// foreground (16-31). Writing follows the text mode's rules: the cursor may
// stand in column 81 after a write into column 80 (deferred wrap), a text
// that does not fit in the rest of its row starts on the next row, and a
// line end on rows 24 or 25 scrolls rows 1-24 only; row 25 never scrolls.
//
// A call with an argument outside its range throws RefusedCall; the buffer
// is left unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/terminal_errors.h"

namespace zendrivo::console {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr unsigned char kFullBlock = 219;

struct Cell {
  unsigned char character = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

using Cells = std::array<Cell, kRows * kColumns>;

// The attribute byte for a foreground 0-31 and a background 0-15.
constexpr std::uint8_t AttributeFor(int foreground, int background) {
  return static_cast<std::uint8_t>((background % 8) * 16 + foreground % 16 +
                                   (foreground >= 16 ? 128 : 0));
}

class Screen {
 public:
  // foreground 0-31 (16-31 blink), background 0-15.
  void SetColour(int foreground, int background);
  // All cells become spaces in the current colours; cursor to row 1, column 1.
  void ClearScreen();
  // row 1-25, column 1-80.
  void MoveCursor(int row, int column);
  // column 1-80 on the current row.
  void MoveCursor(int column);
  void WriteText(std::string_view text);
  // WriteText, then a line end.
  void WriteLine(std::string_view text);

  const Cells& cells() const { return cells_; }
  const Cell& at(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
  }
  int cursor_row() const { return row_; }
  // 1-81; 81 means behind the last cell of the row.
  int cursor_column() const { return column_; }
  std::uint8_t attribute() const { return attribute_; }

 private:
  void LineEnd();
  Cell& CellAt(int row, int column) {
    return cells_[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
  }

  Cells cells_{};
  std::uint8_t attribute_ = 0x07;
  int row_ = 1;
  int column_ = 1;
};

}  // namespace zendrivo::console
