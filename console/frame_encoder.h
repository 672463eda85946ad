// Turns changes of the cell buffer into terminal bytes, as a pure function
// of what the terminal shows, what it should show and what it can show.
//
// Only changed cells are written. The cursor is moved only where the next
// changed cell is not where the last write left it, by the shortest of a
// forward move, a rewrite of a short gap and an absolute move. A run of
// changed blanks of one colour is erased (ECH, which erases in the
// background set) where that and the move past it are shorter than the
// spaces. A colour sequence is sent only where the colours differ from the
// cell written before, and the first one starts from a reset, so the
// picture never depends on the terminal's default colours. No sequence carries more than
// 10 parameters, the most some terminals take: a longer colour change is
// sent as two.
//
// A row's bytes depend only on its cells, which of them are to be written,
// where it is placed and where the cursor and the pen stand when it begins. The encoder keeps
// each row's last bytes and replays them as far as the row is the same:
// only from the first step that looks at a changed cell on is it encoded
// again. The clock, redrawing its fourteen digit rows every second, thus
// encodes little more than the digits that changed.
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
// is U+2588 in the block's colour. Any other character outside printable
// ASCII is shown as '?', so no control byte ever reaches the terminal
// from the buffer.
//
// Colours by depth: with 16 colours PC 1 (blue) is ANSI 4, PC 4 (red) ANSI 1
// and PC 8-15 are the bright ANSI colours; with 256 the nearest palette
// entry; with 24 bits the PC colour's RGB. Without colours no colour is
// sent: blocks are reverse-video spaces, and only what a VT100 knows is
// used. A blinking foreground blinks (SGR 5) at every depth.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/capabilities.h"
#include "console/form_cells.h"
#include "console/screen.h"
#include "console/window_fit.h"

namespace zendrivo::console {

// The attributes of one terminal cell as the encoder sends them.
struct Pen {
  std::uint8_t foreground = 7;  // PC colour 0-15; 0 without colours
  std::uint8_t background = 0;  // PC colour 0-15 (a block's colour may be bright)
  bool blink = false;
  bool reverse = false;  // only without colours
  friend bool operator==(const Pen&, const Pen&) = default;
};

class FrameEncoder {
 public:
  explicit FrameEncoder(Capabilities capabilities);

  // Appends to `out` the bytes that turn the terminal from showing `shown`
  // into showing `next`; with `shown` null, every cell is written. Rows
  // the placement leaves out are not written.
  void Encode(const Cells* shown, const Cells& next, const Placement& placement, std::string& out);
  // The same for another form's cells, in a window `window_columns` wide:
  // blocks and spaces as in the picture, each blank's ink contrasting with
  // its colour; its characters other than printable ASCII and the full
  // block are sent in UTF-8 where the locale is UTF-8, as '?' elsewhere.
  void EncodeForm(const FormCells* shown, const FormCells& next, int window_columns,
                  std::string& out);
  // Appends an absolute move to a window row and column (from 1).
  void MoveTo(int row, int column, std::string& out);
  // Appends what leaves the terminal as the program's exit leaves it:
  // colours and attributes reset, the cursor at `row`, `column`.
  void Park(int row, int column, std::string& out);
  // Forgets where the cursor is and which colours are set, as after
  // anything else has written to the terminal.
  void Forget();

 private:
  // Which cells of a row are to be written.
  using Marks = std::array<bool, kColumns>;
  // Where the cursor stands and which pen is set: all a row's bytes depend
  // on beyond its cells. The pen is the default while it is unknown.
  struct Cursor {
    int row = 0;
    int column = 0;
    Pen pen;
    bool pen_known = false;
    bool pen_reset = false;
    friend bool operator==(const Cursor&, const Cursor&) = default;
  };
  // One turn of a row's encoding: from `column`, it looked at the row's
  // cells up to `reach` and began at byte `offset` of the row's.
  struct Step {
    std::uint8_t column;
    std::uint8_t reach;
    std::uint16_t offset;  // a row's bytes are a few kilobytes at most
    Cursor cursor;
  };
  // A row as last encoded, and what its bytes were made from.
  struct RowRecord {
    bool valid = false;
    int window_row = 0;
    int left = 0;
    int window_columns = 0;
    Marks written{};
    Cursor entry;
    std::array<Cell, kColumns> cells{};
    std::string bytes;
    std::vector<Step> steps;
    Cursor exit;
  };

  Cursor Now() const { return {row_, column_, pen_, pen_known_, pen_reset_}; }
  void Restore(const Cursor& cursor);
  // Encodes the row `cells`, whose cells marked in `written` are to be
  // written, from `column` on, recording each step in `record`; the
  // row's bytes begin at `row_begin` of `out`.
  void EncodeRow(const Cell* cells, const Marks& written, int window_row,
                 const Placement& placement, int column, std::size_t row_begin, RowRecord& record,
                 std::string& out);
  void SetPen(const Pen& pen, std::string& out);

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
  std::array<RowRecord, kRows> records_;
};

}  // namespace zendrivo::console
