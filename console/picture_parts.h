// Where the clock's parts stand in its 80 x 25 picture, and reading them
// back from the cells: the other forms of the picture are drawn from these
// parts, so that the cells stay the one source of what the clock shows.
//
// The picture: a frame of full blocks round the edge, the title banner
// over its top row and the exit hint over its bottom row, the digit area of
// rows 6-19, columns 4-78, and the date line on row 22.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/screen.h"

namespace zendrivo::console {

inline constexpr int kDigitAreaTop = 6;
inline constexpr int kDigitAreaRows = 14;
inline constexpr int kDigitAreaLeft = 4;
inline constexpr int kDigitAreaColumns = 75;
inline constexpr int kDateRow = 22;

// The cell of the picture at `row`, `column`, from 1.
inline const Cell& PictureCell(const Cells& cells, int row, int column) {
  return cells[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
}

// A text of the picture and the attribute it is written in.
struct PictureText {
  std::string text;  // code page 437
  std::uint8_t attribute = 0x07;
};

// The attribute of the picture's blank ground, inside the frame.
std::uint8_t GroundAttribute(const Cells& cells);

// The date line as written ("Datum: dd.mm.yyyy"), without the blank cells
// round it.
PictureText DateLine(const Cells& cells);
// Its last word, the date alone ("dd.mm.yyyy").
PictureText DateAlone(const Cells& cells);

// What stands over the frame on `row` (1 or 25): the cells between the
// frame's corners that differ from its first cell, from the first such
// cell to the last. The banner on row 1, the hint on row 25.
PictureText OverFrame(const Cells& cells, int row);

}  // namespace zendrivo::console
