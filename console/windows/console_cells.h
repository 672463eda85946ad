// The clock's cells as the Windows console holds them, as pure functions.
//
// The console's cell is the PC text screen's: a character and an attribute
// whose bits 0-3 are the foreground and 4-6 the background, in the PC's
// colour order. The window's cells hold Unicode characters, which the
// console's UTF-16 cells take as they are; what is typed comes as Unicode
// and is translated to code page 437.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "console/grid.h"

namespace zendrivo::console {

// The character the PC shows for a code page 437 code: the graphic symbols
// for 1-31 and 127 too, a space for 0. Never a control character.
char16_t Cp437ToUnicode(unsigned char code);

// The code page 437 code of a character typed: ASCII as it is, others by
// the table; nullopt for one the code page does not have.
std::optional<unsigned char> UnicodeToCp437(char16_t character);

// The console attribute of a PC attribute byte. The blink bit is left out:
// the console would read it as a bright background, and it cannot blink.
std::uint16_t ConsoleAttribute(std::uint8_t attribute);

// A cell as the console holds it.
struct ConsoleCell {
  char16_t character = u' ';
  std::uint16_t attributes = 0x07;
  friend bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};

// The console cell that shows `cell`, whose character is Unicode: a plain
// cell a space in the console's own `plain` attributes. With `colours`,
// its character and attribute; without, every cell in `plain` and a full
// block as a space in them reversed, foreground and background swapped:
// reverse video, as on a terminal without colours. (The console's
// reverse-video flag would do the same where it is shown, which it is not
// on older consoles, nor on wine's.) A character the console cannot hold
// in one cell (a control character, one beyond U+FFFF, a surrogate) shows
// as '?'.
ConsoleCell ToConsoleCell(const GridCell& cell, bool colours, std::uint16_t plain);

// Rows of the window written as one rectangle: `count` rows from
// `first_row`, columns `left` to `left + columns - 1` (from 0).
struct RowBand {
  int first_row = 0;
  int count = 0;
  int left = 0;
  int columns = 0;
  friend bool operator==(const RowBand&, const RowBand&) = default;
};

// The most cells one write carries: a large window is written in bands of
// this many cells or fewer (a row at least), as older consoles take a
// write's cells from a small shared heap.
inline constexpr int kMostCellsPerWrite = 8192;

// The bands that write the cells `written` marks: each row's marked span,
// consecutive rows joined, across the widest of their spans, up to
// kMostCellsPerWrite cells.
std::vector<RowBand> BandsToWrite(const WriteMarks& written);

}  // namespace zendrivo::console
