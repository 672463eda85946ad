// The window's cells: what the clock hands to the display, whatever its
// form, and what the terminal or the console is given. One grid is the
// size of the window, row after row.
//
// A cell holds a Unicode character and a PC attribute byte (as the text
// screen's cells do), or is plain: a blank in the terminal's own colours,
// as a cleared window shows it. Besides its cells a grid names where the
// cursor rests between frames and at the end, and the spans it wants
// written at every redraw whatever changed (the rows to rewrite: the rows
// that show the time), so that whatever another program wrote over them
// goes.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zendrivo::console {

inline constexpr char32_t kFullBlockCharacter = U'\u2588';

struct GridCell {
  // Of the Basic Multilingual Plane, as the console's cells hold them.
  char16_t character = u' ';
  std::uint8_t attribute = 0x07;
  std::uint8_t plain = 1;  // nonzero: a blank in the terminal's own colours
  // One comparison of the cell's bytes.
  friend bool operator==(const GridCell& a, const GridCell& b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
  }
};
// Cells are compared by their bytes, a row at a time; small, so that a
// second's rows stay few cache lines.
static_assert(sizeof(GridCell) == 4 && std::has_unique_object_representations_v<GridCell>);

// A cell of `character` in the PC attribute `attribute`; one a cell cannot
// hold (beyond U+FFFF, a surrogate) as '?'.
constexpr GridCell Coloured(char32_t character, std::uint8_t attribute) {
  const bool held = character < 0x10000 && (character < 0xd800 || character > 0xdfff);
  return GridCell{held ? static_cast<char16_t>(character) : u'?', attribute, 0};
}
// The character a code page 437 code is shown as: the full block as
// U+2588, printable ASCII as itself, anything else (a control code above
// all) as '?'.
constexpr char32_t CharacterOf(unsigned char code) {
  if (code == 219) return kFullBlockCharacter;
  if (code >= 0x20 && code <= 0x7e) return code;
  return U'?';
}

// A place in the window, in its rows and columns from 1.
struct WindowPosition {
  int row = 1;
  int column = 1;
  friend bool operator==(const WindowPosition&, const WindowPosition&) = default;
};

// Columns `first` to `last` (from 0) of grid row `row` (from 0).
struct RowSpan {
  int row = 0;
  int first = 0;
  int last = -1;
  friend bool operator==(const RowSpan&, const RowSpan&) = default;
};

class Grid {
 public:
  Grid() = default;
  // `rows` x `columns` plain cells; a negative size counts as none.
  Grid(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // row and column from 0, inside the grid.
  GridCell& at(int row, int column) {
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
  }
  const GridCell& at(int row, int column) const {
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
  }
  const GridCell* row(int row) const { return cells_.data() + row * columns_; }

  // Makes the grid `rows` x `columns` of plain cells, with no spans to
  // rewrite; the exit goes to the top-left corner.
  void Reset(int rows, int columns);
  // Sets the cells of `row` from `column` on to `cell`, `count` of them,
  // cut at the grid's edges.
  void Fill(int row, int column, int count, const GridCell& cell);
  // Writes `text`, code page 437, from `row`, `column` in `attribute`, cut
  // at the grid's edges.
  void Write(int row, int column, std::string_view text, std::uint8_t attribute);

  // Columns `first` to `last` of `row` are written at every redraw; cut at
  // the grid's edges.
  void Rewrite(int row, int first, int last);
  const std::vector<RowSpan>& rewrites() const { return rewrites_; }

  // Where the cursor rests between frames and at the end.
  WindowPosition exit;

  friend bool operator==(const Grid&, const Grid&) = default;

 private:
  int rows_ = 0;
  int columns_ = 0;
  std::vector<GridCell> cells_;
  std::vector<RowSpan> rewrites_;
};

// Which cells of a grid a frame writes: per row the marked cells, and the
// first and last of them (none where last < first).
class WriteMarks {
 public:
  void Reset(int rows, int columns);
  int rows() const { return static_cast<int>(spans_.size()); }
  int columns() const { return columns_; }
  void Mark(int row, int column) {
    marks_[static_cast<std::size_t>(row * columns_ + column)] = 1;
    RowSpan& span = spans_[static_cast<std::size_t>(row)];
    if (span.last < span.first) {
      span.first = span.last = column;
    } else if (column < span.first) {
      span.first = column;
    } else if (column > span.last) {
      span.last = column;
    }
  }
  // Columns `first` to `last` of `row`, inside the grid.
  void MarkSpan(int row, int first, int last);
  bool marked(int row, int column) const {
    return marks_[static_cast<std::size_t>(row * columns_ + column)] != 0;
  }
  const RowSpan& span(int row) const { return spans_[static_cast<std::size_t>(row)]; }
  bool empty() const;

 private:
  int columns_ = 0;
  std::vector<std::uint8_t> marks_;
  std::vector<RowSpan> spans_;
};

}  // namespace zendrivo::console
