#include "console/frame_encoder.h"

#include <charconv>

namespace zendrivo::console {

namespace {

// A cell's character and colours as the terminal shows them.
struct Look {
  char character;
  Pen pen;
};

Look LookOf(const Cell& cell) {
  const auto foreground = static_cast<std::uint8_t>(cell.attribute & 0x0f);
  const auto background = static_cast<std::uint8_t>((cell.attribute >> 4) & 0x07);
  const bool blink = (cell.attribute & 0x80) != 0;
  if (cell.character == kFullBlock) return Look{' ', Pen{foreground, foreground, blink}};
  const bool printable = cell.character >= 0x20 && cell.character <= 0x7e;
  return Look{printable ? static_cast<char>(cell.character) : '?',
              Pen{foreground, background, blink}};
}

// PC colour bits are blue 1, green 2, red 4; ANSI's are red 1, green 2, blue 4.
int AnsiColour(std::uint8_t pc) {
  return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
}

void AppendNumber(int value, std::string& out) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void AppendParameter(int value, bool& first, std::string& out) {
  if (!first) out.push_back(';');
  first = false;
  AppendNumber(value, out);
}

// Length of the decimal form of a small positive number.
std::size_t DigitCount(int value) { return value >= 100 ? 3 : value >= 10 ? 2 : 1; }

}  // namespace

void FrameEncoder::Forget() {
  row_ = 0;
  column_ = 0;
  pen_known_ = false;
}

void FrameEncoder::MoveTo(int row, int column, std::string& out) {
  if (row == row_ && column == column_) return;
  out += "\x1b[";
  AppendNumber(row, out);
  if (column != 1) {
    out.push_back(';');
    AppendNumber(column, out);
  }
  out.push_back('H');
  row_ = row;
  column_ = column;
}

void FrameEncoder::SetPen(const Pen& pen, std::string& out) {
  if (pen_known_ && pen == pen_) return;
  out += "\x1b[";
  bool first = true;
  if (!pen_known_) AppendParameter(0, first, out);
  if (!pen_known_ || pen.foreground != pen_.foreground) {
    AppendParameter((pen.foreground & 8 ? 90 : 30) + AnsiColour(pen.foreground), first, out);
  }
  if (!pen_known_ || pen.background != pen_.background) {
    AppendParameter((pen.background & 8 ? 100 : 40) + AnsiColour(pen.background), first, out);
  }
  if (pen_known_ ? pen.blink != pen_.blink : pen.blink) {
    AppendParameter(pen.blink ? 5 : 25, first, out);
  }
  out.push_back('m');
  pen_ = pen;
  pen_known_ = true;
}

void FrameEncoder::Encode(const Cells* shown, const Cells& next, const Placement& placement,
                          std::string& out) {
  for (int row = 1; row <= kRows; ++row) {
    const int window_row = placement.top + row;
    const std::size_t row_start = static_cast<std::size_t>((row - 1) * kColumns);
    for (int column = 1; column <= kColumns; ++column) {
      const std::size_t index = row_start + static_cast<std::size_t>(column - 1);
      if (shown != nullptr && (*shown)[index] == next[index]) continue;
      const int window_column = placement.left + column;
      const Look look = LookOf(next[index]);

      if (row_ == window_row && column_ < window_column && pen_known_) {
        // A short gap of unchanged cells in the current colours is cheaper
        // to write again than to jump over.
        const int gap = window_column - column_;
        const std::size_t jump_cost = 3 + (gap > 1 ? DigitCount(gap) : 0);
        bool rewrite = static_cast<std::size_t>(gap) < jump_cost;
        for (int k = 0; rewrite && k < gap; ++k) {
          rewrite = LookOf(next[index - static_cast<std::size_t>(gap - k)]).pen == pen_;
        }
        if (rewrite) {
          for (int k = 0; k < gap; ++k) {
            out.push_back(LookOf(next[index - static_cast<std::size_t>(gap - k)]).character);
          }
        } else {
          out += "\x1b[";
          if (gap > 1) AppendNumber(gap, out);
          out.push_back('C');
        }
        column_ = window_column;
      }
      MoveTo(window_row, window_column, out);
      SetPen(look.pen, out);
      out.push_back(look.character);
      // Autowrap is off, so a write into the window's last column leaves
      // the cursor there; other terminals differ, so forget it.
      column_ = window_column < placement.columns ? window_column + 1 : 0;
      if (column_ == 0) row_ = 0;
    }
  }
}

}  // namespace zendrivo::console
