// Turns the window's cells into terminal bytes, as a pure function of the
// cells, which of them to write and what the terminal can show.
//
// Only the cells marked are written. The cursor is moved only where the next
// changed cell is not where the last write left it, by the shortest of a
// forward move, a rewrite of a short gap and an absolute move. A run of
// changed blanks of one colour is erased (ECH, which erases in the
// background set) where that and the move past it are shorter than the
// spaces. A colour sequence is sent only where the colours differ from the
// cell written before, and the first one starts from a reset, so the
// clock never depends on the terminal's default colours, but for its plain
// cells, which are blanks in them (after SGR 0). No sequence carries more
// than 10 parameters, the most some terminals take: a longer colour change is
// sent as two.
//
// Characters: a full block is sent as a space whose background is the
// block's colour: seamless in every font, and plain ASCII. The ink of a
// blank (the foreground of a space, unseen) contrasts with its colour, for
// the cursor, which some terminals (VTE's, Qt's) paint in the cell's own
// colours. Blanks of two colours side by side (the blocks of a glyph and
// the ground between them) take turns in reverse video, each the other's
// ink: SGR 7 and 27 are shorter than a colour. Only palette colours do:
// some terminals lose a 24-bit colour across SGR 7 and 27, so with 24
// bits every colour is set as it is. A blinking block cannot be
// a space, since blinking hides only the foreground: in a UTF-8 locale it
// is U+2588 in the block's colour. Other characters beyond ASCII (the
// block elements of the small forms) are sent in UTF-8 where the locale is
// UTF-8, in a character's colours; anything else outside printable ASCII
// is shown as '?', so no control byte ever reaches the terminal from the
// cells.
//
// Colours by depth: with 16 colours PC 1 (blue) is ANSI 4, PC 4 (red) ANSI 1
// and PC 8-15 are the bright ANSI colours; with 256 the nearest palette
// entry; with 24 bits the PC colour's RGB. Without colours no colour is
// sent: blocks are reverse-video spaces, and only what a VT100 knows is
// used. A blinking foreground blinks (SGR 5) at every depth.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "console/capabilities.h"
#include "console/grid.h"

namespace zendrivo::console {

// The attributes of one terminal cell as the encoder sends them.
struct Pen {
  std::uint8_t foreground = 7;  // PC colour 0-15; 0 without colours
  std::uint8_t background = 0;  // PC colour 0-15 (a block's colour may be bright)
  bool blink = false;
  bool reverse = false;  // only without colours
  // One comparison of the pen's bytes.
  friend bool operator==(const Pen& a, const Pen& b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
  }
};
static_assert(sizeof(Pen) == 4 && std::has_unique_object_representations_v<Pen>);

class FrameEncoder {
 public:
  explicit FrameEncoder(Capabilities capabilities);
  ~FrameEncoder();
  FrameEncoder(FrameEncoder&&) noexcept;

  // Appends to `out` the bytes that write the cells of `grid` that
  // `written` marks, in a window of the grid's size, from wherever the
  // cursor stands.
  void Encode(const Grid& grid, const WriteMarks& written, std::string& out);
  // Appends an absolute move to a window row and column (from 1).
  void MoveTo(int row, int column, std::string& out) {
    if (row != row_ || column != column_) Move(row, column, out);
  }
  // Appends what leaves the terminal as the program's exit leaves it:
  // colours and attributes reset, the cursor at `row`, `column`.
  void Park(int row, int column, std::string& out);
  // Forgets where the cursor is and which colours are set, as after
  // anything else has written to the terminal.
  void Forget();

  // How a cell looks on the terminal (the encoder's own, defined where it
  // is made).
  struct Look;

 private:
  // Encodes the cells `written` marks of grid row `row` (from 0).
  void EncodeRow(const Grid& grid, const WriteMarks& written, int row, std::string& out);
  // Most runs are written in the pen set already: that test stays inline.
  void SetPen(const Pen& pen, std::string& out) {
    if (!pen_known_ || !(pen == pen_)) ChangePen(pen, out);
  }
  void ChangePen(const Pen& pen, std::string& out);
  void Move(int row, int column, std::string& out);
  // SGR 0, unless the terminal's own attributes are set already.
  void ResetPen(std::string& out);

  // The parameters of an SGR sequence, made once.
  struct SgrParameters {
    std::string text;
    std::size_t count = 0;
  };

  Capabilities capabilities_;
  // What sets each PC colour at the terminal's depth.
  std::array<SgrParameters, 16> foreground_;
  std::array<SgrParameters, 16> background_;
  int row_ = 0;  // 0: unknown
  int column_ = 0;
  Pen pen_;
  bool pen_known_ = false;
  bool pen_reset_ = false;  // known to be the terminal's own, after SGR 0
  // How the cells met look, by the cell's bytes: a window shows few kinds
  // of cell, each in many places.
  struct KnownLook;
  std::vector<KnownLook> known_looks_;
  const Look& LookOfCell(const GridCell& cell);
  // The bytes of the pen changes made, by what they changed from and to:
  // a second's redraw makes the same few hundreds of times.
  // Kept inline: the longest change (a reset, two 24-bit colours, blink
  // and reverse) is 44 bytes.
  struct PenChange {
    std::uint64_t key = ~std::uint64_t{0};
    std::uint8_t size = 0;
    std::array<char, 47> bytes;
  };
  std::array<PenChange, 64> pen_changes_;  // 64: the hash's 6 top bits
};

}  // namespace zendrivo::console
