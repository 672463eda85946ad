#include "redraw_bytes.h"

#include <algorithm>
#include <utility>

namespace zendrivo::bench {

namespace {

constexpr int kNoGround = -2;  // unlike any colour, e2e::kDefaultColour included

std::size_t DigitCount(int value) {
  std::size_t digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

// The length of the parameter that sets a colour; `base` is 30 for the
// foreground, 40 for the background.
std::size_t ColourParameterBytes(int colour, int base) {
  if (colour == e2e::kDefaultColour || colour < 8) return 2;  // 39, 3n
  if (colour < 16) return base == 30 ? 2 : 3;                 // 9n, 10n
  if (colour < 256) return 5 + DigitCount(colour);            // 38;5;n
  const int rgb = colour - 256;                               // 38;2;r;g;b
  return 5 + DigitCount(rgb >> 16) + 1 + DigitCount((rgb >> 8) & 0xff) + 1 + DigitCount(rgb & 0xff);
}

// The parameters that set each part of a style, from any other value of
// that part; empty for a part that is the same.
std::vector<std::size_t> ChangedParameters(const e2e::Style& from, const e2e::Style& to) {
  std::vector<std::size_t> lengths;
  if (from.foreground != to.foreground) {
    lengths.push_back(ColourParameterBytes(to.foreground, 30));
  }
  if (from.background != to.background) {
    lengths.push_back(ColourParameterBytes(to.background, 40));
  }
  // Each attribute: one digit to set it, "2" and that digit to clear it.
  for (const auto& [was, is] : {std::pair{from.bold, to.bold},
                                {from.underline, to.underline},
                                {from.italic, to.italic},
                                {from.blink, to.blink},
                                {from.reverse, to.reverse},
                                {from.strike, to.strike}}) {
    if (was != is) lengths.push_back(is ? 1 : 2);
  }
  return lengths;
}

// ESC [ p1 ; p2 ... m
std::size_t SequenceBytes(const std::vector<std::size_t>& parameters) {
  std::size_t bytes = 3;
  for (const std::size_t length : parameters) bytes += length;
  if (!parameters.empty()) bytes += parameters.size() - 1;
  return bytes;
}

// Where the cursor is, which style is set, and what has been sent so far.
class Writer {
 public:
  Writer(const e2e::ScreenState& before)
      : columns_(before.columns),
        row_(before.cursor.row),
        column_(before.cursor.column),
        pen_(before.pen) {}

  void MoveTo(int row, int column) {
    if (row == row_ && column == column_) return;
    std::size_t cost = AbsoluteMoveBytes(row, column);
    if (row == row_ && column > column_) cost = std::min(cost, ForwardMoveBytes(column - column_));
    bytes_ += cost;
    row_ = row;
    column_ = column;
  }

  // `next_ground`: the colour of the next space of another colour on the
  // row, or kNoGround.
  void Write(const e2e::Cell& cell, int next_ground = kNoGround) {
    SetStyle(cell, next_ground);
    bytes_ += cell.text.size();
    // With autowrap off the cursor stays in the last column.
    column_ = std::min(column_ + 1, columns_);
  }

  // Erases `count` cells like `blank` from the cursor on, out of reverse
  // video; moves past them when more follows on the row.
  void Erase(const e2e::Cell& blank, int count, bool more) {
    e2e::Style plain = Normalized(blank.style);
    plain.foreground = Normalized(pen_).foreground;
    bytes_ += StyleChangeBytes(pen_, plain);
    pen_ = plain;
    bytes_ += EraseBytes(count, more);
    if (more) column_ = std::min(column_ + count, columns_);
  }

  static std::size_t EraseBytes(int count, bool more) {
    return 3 + DigitCount(count) + (more ? ForwardMoveBytes(count) : 0);
  }

  std::size_t bytes() const { return bytes_; }

 private:
  void SetStyle(const e2e::Cell& cell, int next_ground) {
    const e2e::Style wanted = Normalized(cell.style);
    if (cell.text != " ") {
      bytes_ += StyleChangeBytes(pen_, wanted);
      pen_ = wanted;
      return;
    }
    // A space shows only its ground: the pen's background, or its
    // foreground in reverse video. Either that pen turned, or the colour
    // set, its ink the ground shown before where the next space is of
    // that colour again (to turn back to it), else the ink left as it is.
    const auto shows = [&](const e2e::Style& pen) {
      e2e::Style seen = Normalized(pen);
      seen.foreground = wanted.foreground;
      return seen == wanted;
    };
    if (shows(pen_)) return;
    e2e::Style turned = pen_;
    turned.reverse = !turned.reverse;
    e2e::Style set = wanted;
    const e2e::Style before = Normalized(pen_);
    set.foreground = next_ground == before.background ? before.background : before.foreground;
    const std::size_t set_bytes = StyleChangeBytes(pen_, set);
    if (shows(turned) && StyleChangeBytes(pen_, turned) <= set_bytes) {
      bytes_ += StyleChangeBytes(pen_, turned);
      pen_ = turned;
    } else {
      bytes_ += set_bytes;
      pen_ = set;
    }
  }

  // A style in reverse video as the colours it shows.
  static e2e::Style Normalized(e2e::Style style) {
    if (style.reverse) std::swap(style.foreground, style.background);
    style.reverse = false;
    return style;
  }

  int columns_;
  int row_;
  int column_;
  e2e::Style pen_;
  std::size_t bytes_ = 0;
};

bool SameCell(const e2e::Cell& a, const e2e::Cell& b) {
  return a.text == b.text && a.style == b.style;
}

// The colour a space shows.
int Ground(const e2e::Cell& cell) {
  return cell.style.reverse ? cell.style.foreground : cell.style.background;
}

// A space an erase can make: no attribute but its colours.
bool Erasable(const e2e::Cell& cell) {
  e2e::Style plain;
  plain.foreground = cell.style.foreground;
  plain.background = cell.style.background;
  plain.reverse = cell.style.reverse;
  return cell.text == " " && cell.style == plain;
}

}  // namespace

std::size_t AbsoluteMoveBytes(int row, int column) {
  // ESC [ H, ESC [ row H, ESC [ ; column H, ESC [ row ; column H
  if (column == 1) return row == 1 ? 3 : 3 + DigitCount(row);
  return 4 + (row == 1 ? 0 : DigitCount(row)) + DigitCount(column);
}

std::size_t ForwardMoveBytes(int columns) {
  // ESC [ C, ESC [ n C
  return columns == 1 ? 3 : 3 + DigitCount(columns);
}

std::size_t StyleChangeBytes(const e2e::Style& from, const e2e::Style& to) {
  if (from == to) return 0;
  // Either change only what differs, or reset (an empty first parameter)
  // and set what is not the default.
  const std::size_t changed = SequenceBytes(ChangedParameters(from, to));
  std::size_t reset = 3;
  for (const std::size_t length : ChangedParameters(e2e::Style{}, to)) reset += 1 + length;
  return std::min(changed, reset);
}

std::size_t LeastRedrawBytes(const e2e::ScreenState& before, const e2e::ScreenState& after) {
  Writer writer(before);
  for (int row = 1; row <= after.rows; ++row) {
    for (int column = 1; column <= after.columns; ++column) {
      if (SameCell(before.at(row, column), after.at(row, column))) continue;
      writer.MoveTo(row, column);
      writer.Write(after.at(row, column));
    }
  }
  return writer.bytes();
}

std::size_t RewriteBytes(const e2e::ScreenState& before, const e2e::ScreenState& after,
                         const std::vector<RowSpan>& spans) {
  Writer writer(before);
  for (const RowSpan& span : spans) {
    writer.MoveTo(span.row, span.first);
    for (int column = span.first; column <= span.last;) {
      const e2e::Cell& cell = after.at(span.row, column);
      int run = 1;
      if (Erasable(cell)) {
        while (column + run <= span.last && Erasable(after.at(span.row, column + run)) &&
               Ground(after.at(span.row, column + run)) == Ground(cell)) {
          ++run;
        }
      }
      const bool more = column + run <= span.last;
      if (Writer::EraseBytes(run, more) < static_cast<std::size_t>(run)) {
        writer.Erase(cell, run, more);
      } else {
        const e2e::Cell* next = more ? &after.at(span.row, column + run) : nullptr;
        const int next_ground = next != nullptr && next->text == " " ? Ground(*next) : kNoGround;
        for (int k = 0; k < run; ++k) writer.Write(after.at(span.row, column + k), next_ground);
      }
      column += run;
    }
  }
  return writer.bytes();
}

}  // namespace zendrivo::bench
