// A small model of a terminal, for replaying what the frame encoder sends
// and checking what the window then shows.
//
// It has autowrap off and knows only what the encoder may send: printable
// ASCII, U+2588 in UTF-8 when the terminal takes UTF-8, cursor positioning
// (CUP, CUF) inside the window, erasing characters (ECH) in the
// background colour set, and SGR attributes within the terminal's
// colour depth. SGR 25 and 27 are known only with colours, since a VT100
// lacks them, and SGR 7 and 27 only without a 24-bit colour set. Anything
// else is a fault: the first one is kept, named.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/capabilities.h"
#include "console/frame_encoder.h"
#include "console/grid.h"

namespace zendrivo::testing {

// Colours as the terminal resolves them: a palette index 0-255,
// kDirectColour plus 0xRRGGBB, or kTerminalDefault.
inline constexpr int kDirectColour = 1 << 24;
inline constexpr int kTerminalDefault = -1;

// The full block, U+2588, which a UTF-8 terminal shows.
inline constexpr char32_t kBlockGlyph = U'\u2588';

// What one cell of the window shows: its character, as a code point.
struct Look {
  char32_t glyph = U' ';
  int foreground = kTerminalDefault;
  int background = kTerminalDefault;
  bool blink = false;
  bool reverse = false;
  friend bool operator==(const Look&, const Look&) = default;
};

class TerminalModel {
 public:
  TerminalModel(int rows, int columns, console::Capabilities capabilities);

  void Feed(std::string_view bytes);

  // Row and column from 1.
  const Look& At(int row, int column) const;
  // Whether anything was ever written into the cell.
  bool Written(int row, int column) const;
  // Whether anything was written into the cell since the last Mark.
  bool WrittenSinceMark(int row, int column) const;
  void Mark();
  // What `lines` line ends on the last row do, as another program's
  // output might: every row moves up, and blank rows in the terminal's own
  // colours come in at the bottom.
  void Scroll(int lines);
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  // The attributes a character written now would get.
  const Look& pen() const { return pen_; }
  // The first thing fed that this terminal would not understand, or empty.
  const std::string& fault() const { return fault_; }

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  console::Capabilities capabilities() const { return capabilities_; }

 private:
  struct Slot {
    Look look;
    bool written = false;
    bool since_mark = false;
  };

  std::size_t Sequence(std::string_view bytes, std::size_t start);
  void Apply(char final, const std::vector<int>& numbers);
  std::size_t Attribute(const std::vector<int>& numbers, std::size_t k);
  void Fault(const std::string& what);
  // zutty shows and erases in its default colours after SGR 7 or 27 with
  // a 24-bit colour set.
  void FaultReverseOverDirectColour();
  Slot& SlotAt(int row, int column);
  const Slot& SlotAt(int row, int column) const;

  int rows_;
  int columns_;
  console::Capabilities capabilities_;
  std::vector<Slot> slots_;
  int row_ = 1;
  int column_ = 1;
  Look pen_;
  std::string fault_;
};

// The ANSI colour 0-15 of the same name as the PC colour 0-15.
int AnsiColourOf(int pc);

// How the cell at `row`, `column` looks: with colours, a cell in reverse
// video is its two colours swapped.
Look ShownLook(const TerminalModel& terminal, int row, int column);

// How a cell must look on a terminal with `capabilities` when the encoder
// has sent it right: a character in its colours, blinking with bit 7 of the
// attribute, '?' for one outside printable ASCII (but for a character
// beyond ASCII in UTF-8); a full block a space on its colour, a
// reverse-video space without colours, or U+2588 when blinking in UTF-8; a
// plain cell a space in the terminal's own colours.
Look ExpectedLook(const console::GridCell& cell, console::Capabilities capabilities);

// Where the window differs from `grid`: up to five cells, each named with
// what it shows and what it should. Empty when the window shows exactly
// the grid. A space's foreground cannot be seen, and is not compared; a
// plain cell may never have been written.
std::string Differences(const TerminalModel& terminal, const console::Grid& grid);

}  // namespace zendrivo::testing
