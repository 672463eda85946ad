#include "console/frame_encoder.h"

#include <charconv>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <type_traits>

namespace zendrivo::console {

namespace {

constexpr std::string_view kBlockGlyph = "\xe2\x96\x88";  // U+2588 in UTF-8

// A cell's character and attributes as the terminal shows them.
struct Look {
  char character;  // printable ASCII, or 0 for kBlockGlyph
  Pen pen;

  std::size_t size() const { return character == 0 ? kBlockGlyph.size() : 1; }
  void AppendTo(std::string& out) const {
    if (character == 0) {
      out += kBlockGlyph;
    } else {
      out.push_back(character);
    }
  }
};

Look LookOf(const Cell& cell, const Capabilities& capabilities) {
  const bool colours = capabilities.colours != ColourDepth::kNone;
  const auto foreground = static_cast<std::uint8_t>(colours ? cell.attribute & 0x0f : 0);
  const auto background = static_cast<std::uint8_t>(colours ? (cell.attribute >> 4) & 0x07 : 0);
  const bool blink = (cell.attribute & 0x80) != 0;
  if (cell.character == kFullBlock) {
    if (blink && capabilities.utf8) return Look{0, Pen{foreground, background, true, false}};
    if (!colours) return Look{' ', Pen{0, 0, blink, true}};
    return Look{' ', Pen{foreground, foreground, blink, false}};
  }
  const bool printable = cell.character >= 0x20 && cell.character <= 0x7e;
  return Look{printable ? static_cast<char>(cell.character) : '?',
              Pen{foreground, background, blink, false}};
}

// PC colour bits are blue 1, green 2, red 4; ANSI's are red 1, green 2, blue 4.
int AnsiColour(std::uint8_t pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

void AppendNumber(int value, std::string& out) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// The most parameters a control sequence may carry: some terminals ignore
// a longer one.
constexpr std::size_t kMaxParameters = 10;

// Writes SGR sequences of whole attributes (a colour's 38;2;r;g;b is never
// cut), starting a new sequence where the next attribute would make one
// carry more than kMaxParameters.
class SgrWriter {
 public:
  explicit SgrWriter(std::string& out) : out_(out) {}

  void Add(std::initializer_list<int> attribute) {
    if (count_ > 0 && count_ + attribute.size() > kMaxParameters) Finish();
    for (const int value : attribute) {
      out_ += count_ == 0 ? "\x1b[" : ";";
      AppendNumber(value, out_);
      ++count_;
    }
  }
  void Finish() {
    if (count_ > 0) out_.push_back('m');
    count_ = 0;
  }

 private:
  std::string& out_;
  std::size_t count_ = 0;
};

// The parameters that set one colour at the terminal's depth.
void AppendColour(ColourDepth depth, const std::array<int, 16>& palette_entries, bool foreground,
                  std::uint8_t pc, SgrWriter& sgr) {
  switch (depth) {
    case ColourDepth::kNone: return;
    case ColourDepth::kAnsi16:
      sgr.Add({(foreground ? 30 : 40) + (pc & 8 ? 60 : 0) + AnsiColour(pc)});
      return;
    case ColourDepth::kPalette256:
      sgr.Add({foreground ? 38 : 48, 5, palette_entries[pc & 15]});
      return;
    case ColourDepth::kTrueColour: {
      const Rgb rgb = kPcColours[pc & 15];
      sgr.Add({foreground ? 38 : 48, 2, rgb.red, rgb.green, rgb.blue});
      return;
    }
  }
}

// Length of the decimal form of a small positive number.
std::size_t DigitCount(int value) { return value >= 100 ? 3 : value >= 10 ? 2 : 1; }

}  // namespace

FrameEncoder::FrameEncoder(Capabilities capabilities) : capabilities_(capabilities) {
  for (std::size_t pc = 0; pc < kPcColours.size(); ++pc) {
    palette_entries_[pc] = NearestPaletteEntry(kPcColours[pc]);
  }
}

void FrameEncoder::Forget() {
  row_ = 0;
  column_ = 0;
  pen_known_ = false;
  pen_reset_ = false;
}

void FrameEncoder::Park(int row, int column, std::string& out) {
  if (!pen_reset_) out += "\x1b[0m";
  pen_known_ = false;
  pen_reset_ = true;
  MoveTo(row, column, out);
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
  SgrWriter sgr(out);
  // From the terminal's own attributes every colour and attribute is set;
  // a VT100 knows no SGR 25 or 27, so without colours an attribute is
  // turned off by a reset, at the cost of a byte at most.
  const bool turns_off = (pen_.blink && !pen.blink) || (pen_.reverse && !pen.reverse);
  const bool reset =
      !pen_reset_ && (!pen_known_ || (capabilities_.colours == ColourDepth::kNone && turns_off));
  const bool from_scratch = reset || pen_reset_;
  if (reset) sgr.Add({0});
  if (from_scratch || pen.foreground != pen_.foreground) {
    AppendColour(capabilities_.colours, palette_entries_, true, pen.foreground, sgr);
  }
  if (from_scratch || pen.background != pen_.background) {
    AppendColour(capabilities_.colours, palette_entries_, false, pen.background, sgr);
  }
  if (from_scratch ? pen.blink : pen.blink != pen_.blink) sgr.Add({pen.blink ? 5 : 25});
  if (from_scratch ? pen.reverse : pen.reverse != pen_.reverse) sgr.Add({pen.reverse ? 7 : 27});
  sgr.Finish();
  pen_ = pen;
  pen_known_ = true;
  pen_reset_ = false;
}

void FrameEncoder::Encode(const Cells* shown, const Cells& next, const Placement& placement,
                          std::string& out) {
  for (int row = 1; row <= kRows; ++row) {
    const int window_row = placement.rows[static_cast<std::size_t>(row - 1)];
    if (window_row == 0) continue;
    const std::size_t row_start = static_cast<std::size_t>((row - 1) * kColumns);
    // Most rows stay as they were: one comparison of the whole row skips
    // them. Cells compare equal exactly when their bytes do.
    static_assert(std::has_unique_object_representations_v<Cell>);
    if (shown != nullptr && std::memcmp(shown->data() + row_start, next.data() + row_start,
                                        kColumns * sizeof(Cell)) == 0) {
      continue;
    }
    for (int column = 1; column <= kColumns; ++column) {
      const std::size_t index = row_start + static_cast<std::size_t>(column - 1);
      if (shown != nullptr && (*shown)[index] == next[index]) continue;
      const int window_column = placement.left + column;
      const Look look = LookOf(next[index], capabilities_);

      if (row_ == window_row && column_ < window_column && pen_known_) {
        // A short gap of unchanged cells in the current attributes is
        // cheaper to write again than to jump over.
        const int gap = window_column - column_;
        const std::size_t jump_cost = 3 + (gap > 1 ? DigitCount(gap) : 0);
        const auto gap_look = [&](int k) {
          return LookOf(next[index - static_cast<std::size_t>(gap - k)], capabilities_);
        };
        std::size_t rewrite_cost = 0;
        bool rewrite = true;
        for (int k = 0; rewrite && k < gap; ++k) {
          const Look unchanged = gap_look(k);
          rewrite_cost += unchanged.size();
          rewrite = unchanged.pen == pen_ && rewrite_cost < jump_cost;
        }
        if (rewrite) {
          for (int k = 0; k < gap; ++k) gap_look(k).AppendTo(out);
        } else {
          out += "\x1b[";
          if (gap > 1) AppendNumber(gap, out);
          out.push_back('C');
        }
        column_ = window_column;
      }
      MoveTo(window_row, window_column, out);
      SetPen(look.pen, out);
      look.AppendTo(out);
      // Autowrap is off, so a write into the window's last column leaves
      // the cursor there; other terminals differ, so forget it.
      column_ = window_column < placement.columns ? window_column + 1 : 0;
      if (column_ == 0) row_ = 0;
    }
  }
}

namespace {

// A character of the Basic Multilingual Plane in UTF-8.
void AppendUtf8(char32_t character, std::string& out) {
  const auto code = static_cast<std::uint32_t>(character);
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xe0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  }
}

}  // namespace

void FrameEncoder::EncodeForm(const FormCells* shown, const FormCells& next, int window_columns,
                              std::string& out) {
  // A form of another size or place is written whole.
  if (shown != nullptr && (shown->top != next.top || shown->left != next.left ||
                           shown->rows != next.rows || shown->columns != next.columns)) {
    shown = nullptr;
  }
  for (int row = 0; row < next.rows; ++row) {
    for (int column = 0; column < next.columns; ++column) {
      const FormCell& cell = next.at(row, column);
      if (shown != nullptr && shown->at(row, column) == cell) continue;
      const int window_row = next.top + row + 1;
      const int window_column = next.left + column + 1;
      if (window_column > window_columns) break;
      // The full block and ASCII look as in the picture; a block element
      // has the colours of a character.
      const char32_t character = cell.character;
      const bool own_glyph = capabilities_.utf8 && character >= 0xa0 && character < 0x10000 &&
                             (character < 0xd800 || character > 0xdfff) &&
                             character != kFullBlockCharacter;
      const unsigned char as_cell = character == kFullBlockCharacter ? kFullBlock
                                    : character < 0x80 ? static_cast<unsigned char>(character)
                                    : own_glyph        ? static_cast<unsigned char>(' ')
                                                       : static_cast<unsigned char>('?');
      const Look look = LookOf(Cell{as_cell, cell.attribute}, capabilities_);
      if (row_ == window_row && column_ != 0 && column_ < window_column) {
        const int gap = window_column - column_;
        out += "\x1b[";
        if (gap > 1) AppendNumber(gap, out);
        out.push_back('C');
        column_ = window_column;
      }
      MoveTo(window_row, window_column, out);
      SetPen(look.pen, out);
      if (own_glyph) {
        AppendUtf8(character, out);
      } else {
        look.AppendTo(out);
      }
      column_ = window_column < window_columns ? window_column + 1 : 0;
      if (column_ == 0) row_ = 0;
    }
  }
}

}  // namespace zendrivo::console
