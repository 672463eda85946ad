// The clock's cells as the Windows console holds them, as pure functions.
//
// The console's cell is the PC text screen's: a character and an attribute
// whose bits 0-3 are the foreground and 4-6 the background, in the PC's
// colour order. Only the characters need translating, from code page 437 to
// the Unicode characters the console shows; the other forms' cells (the
// half-size digits, the time as text, the scaled picture) hold Unicode
// characters already, which the console's UTF-16 cells take as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "console/form_cells.h"
#include "console/screen.h"
#include "console/window_fit.h"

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

// The console cell that shows `cell`. With `colours`, its character and
// attribute; without, every cell in the console's own `plain` attributes
// and a full block as a space in them reversed, foreground and background
// swapped: reverse video, as on a terminal without colours. (The
// console's reverse-video flag would do the same where it is shown, which
// it is not on older consoles, nor on wine's.)
ConsoleCell ToConsoleCell(const Cell& cell, bool colours, std::uint16_t plain);
// The same for a form's cell, whose character is Unicode: a full block
// U+2588 as the picture's, a block element or any other character in a
// character's colours (without colours, plain). A character the console
// cannot hold in one cell (a control character, one beyond U+FFFF, a
// surrogate) shows as '?'.
ConsoleCell ToConsoleCell(const FormCell& cell, bool colours, std::uint16_t plain);

// Rows of the picture written to the window as one rectangle.
struct RowBand {
  int first_row = 0;   // the picture row, from 0
  int window_row = 0;  // where it goes, from 0
  int count = 0;       // consecutive rows in both
  friend bool operator==(const RowBand&, const RowBand&) = default;
};

// The bands that turn the window from showing `shown` into showing `next`:
// the rows that differ (all of them when `shown` is null), joined where
// they are consecutive in the picture and in the window. Rows left out of
// the window are never written.
std::vector<RowBand> BandsToWrite(const Cells* shown, const Cells& next,
                                  const Placement& placement);

// The most cells one write of a form's rows carries: a large window's form
// is written in bands of this many cells or fewer (a row at least), as
// older consoles take a write's cells from a small shared heap.
inline constexpr int kMostCellsPerWrite = 8192;

// The bands of a form's rows (first_row the form's row, window_row the
// window's, from 0) that turn `shown` into `next`: the rows that differ,
// all of them when `shown` is null or stands at another place or has
// another size; consecutive rows joined up to kMostCellsPerWrite cells.
std::vector<RowBand> FormBandsToWrite(const FormCells* shown, const FormCells& next);

}  // namespace zendrivo::console
