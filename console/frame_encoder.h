// Turns changes of the cell buffer into terminal bytes, as a pure function
// of what the terminal shows and what it should show.
//
// Only changed cells are written. The cursor is moved only where the next
// changed cell is not where the last write left it, by the shortest of a
// forward move, a rewrite of a short gap and an absolute move. A colour
// sequence is sent only where the colours differ from the cell written
// before. A full block is sent as a space whose background is the block's
// colour: seamless in every font, and plain ASCII. Any other character
// outside printable ASCII is shown as '?', so no control byte ever reaches
// the terminal from the buffer.
//
// PC colour numbers are not ANSI numbers: PC 1 (blue) is ANSI 4, PC 4 (red)
// ANSI 1; PC 8-15 are the bright ANSI colours.
#pragma once

#include <cstdint>
#include <string>

#include "console/screen.h"

namespace zendrivo::console {

// Where the 80 x 25 picture stands in the terminal window.
struct Placement {
  int top = 0;    // rows above the picture
  int left = 0;   // columns left of the picture
  int columns = kColumns;  // the window's width
};

// The colours of one terminal cell as the encoder sends them.
struct Pen {
  std::uint8_t foreground = 7;  // PC colour 0-15
  std::uint8_t background = 0;  // PC colour 0-15 (a block's colour may be bright)
  bool blink = false;
  friend bool operator==(const Pen&, const Pen&) = default;
};

class FrameEncoder {
 public:
  // Appends to `out` the bytes that turn the terminal from showing `shown`
  // into showing `next`; with `shown` null, every cell is written.
  void Encode(const Cells* shown, const Cells& next, const Placement& placement,
              std::string& out);
  // Appends an absolute move to a window row and column (from 1).
  void MoveTo(int row, int column, std::string& out);
  // Forgets where the cursor is and which colours are set, as after
  // anything else has written to the terminal.
  void Forget();

 private:
  void SetPen(const Pen& pen, std::string& out);

  int row_ = 0;  // 0: unknown
  int column_ = 0;
  Pen pen_;
  bool pen_known_ = false;
};

}  // namespace zendrivo::console
