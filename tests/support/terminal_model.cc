/*
 * Replays terminal output onto a grid of slots and compares the result with what a console grid
 * should look like. Feed writes each character with the current pen at the cursor and passes
 * escape sequences to Sequence, which collects the parameters for Apply; Apply moves the cursor,
 * erases, or has Attribute change the pen. Cursor, pen, slots and the first fault last from one
 * Feed to the next, but a half-read character or sequence does not, so each must arrive whole in
 * one call. On the other side, ExpectedLook works out a cell's look from the grid alone, and
 * Differences sets the two against each other.
 */
#include "terminal_model.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace zendrivo::testing {

namespace {


// Gives the same number the pen holds after the matching SGR, so that looks compare as plain
// integers. PC colour 1 is 4 with 16 colours; with 24-bit colour, kDirectColour keeps a dark RGB
// value from passing for a palette index.
int ShownColour(console::ColourDepth depth, int pc) {
  const console::Rgb rgb = console::kPcColours[static_cast<std::size_t>(pc)];
  switch (depth) {
    case console::ColourDepth::kNone: return kTerminalDefault;
    case console::ColourDepth::kAnsi16: return AnsiColourOf(pc);
    case console::ColourDepth::kPalette256: return console::NearestPaletteEntry(rgb);
    case console::ColourDepth::kTrueColour:
      return kDirectColour | rgb.red << 16 | rgb.green << 8 | rgb.blue;
  }
  return kTerminalDefault;
}

std::string Describe(const Look& look) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(look.glyph));
  std::string out = look.glyph >= 0x80 ? std::string(code)
                                       : "'" + std::string(1, static_cast<char>(look.glyph)) + "'";
  out += " " + std::to_string(look.foreground) + " on " + std::to_string(look.background);
  if (look.blink) out += " blinking";
  if (look.reverse) out += " reversed";
  return out;
}

}  // namespace

// Swapping bits 0 and 2 gives the same table: 3 becomes 6, and 9 becomes 12. The index is
// unchecked, so `pc` must be 0 to 15.
int AnsiColourOf(int pc) {
  // Blue and red trade places: PC 1 is blue, ANSI 1 red.
  constexpr std::array<int, 16> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  return kAnsi[static_cast<std::size_t>(pc)];
}

TerminalModel::TerminalModel(int rows, int columns, console::Capabilities capabilities)
    : rows_(rows),
      columns_(columns),
      capabilities_(capabilities),
      slots_(static_cast<std::size_t>(rows * columns)) {}

const Look& TerminalModel::At(int row, int column) const { return SlotAt(row, column).look; }

bool TerminalModel::Written(int row, int column) const { return SlotAt(row, column).written; }

bool TerminalModel::WrittenSinceMark(int row, int column) const {
  return SlotAt(row, column).since_mark;
}

// Looks and the written flags stay, so Differences is not affected by a mark.
void TerminalModel::Mark() {
  for (Slot& slot : slots_) slot.since_mark = false;
}

// Slots lie row by row: with 80 columns, row 2, column 1 is index 80. Nothing is checked here; the
// cursor stays valid because Apply refuses moves outside the window and Feed stops at the last
// column.
TerminalModel::Slot& TerminalModel::SlotAt(int row, int column) {
  return slots_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
}

const TerminalModel::Slot& TerminalModel::SlotAt(int row, int column) const {
  return slots_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
}

void TerminalModel::FaultReverseOverDirectColour() {
  const auto direct = [](int colour) {
    // kTerminalDefault is -1, with every bit set, so the bit test alone would take it for a direct
    // colour.
    return colour != kTerminalDefault && (colour & kDirectColour) != 0;
  };
  if (direct(pen_.foreground) || direct(pen_.background)) {
    Fault("SGR 7 or 27 over a 24-bit colour, which zutty loses");
  }
}

// Recording a fault stops nothing; each caller decides how to go on.
void TerminalModel::Fault(const std::string& what) {
  if (fault_.empty()) fault_ = what;
}

void TerminalModel::Feed(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b) {
      // Sequence returns the last byte it used, and the loop's increment steps past it.
      i = Sequence(bytes, i);
      continue;
    }
    char32_t glyph = c;
    if (c >= 0x80) {
      if (!capabilities_.utf8) Fault("byte " + std::to_string(c) + " without UTF-8");
      // Two or three bytes: the encoder sends nothing beyond U+FFFF.
      const std::size_t length = (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : 0;
      // Length 0 is a stray continuation byte or the start of a longer form. Checking the length
      // first keeps the loop below inside `bytes`.
      if (length == 0 || i + length > bytes.size()) {
        Fault("byte " + std::to_string(c) + " that starts no character");
        continue;
      }
      // The first byte gives its low bits and each later one six more: E2 96 88 goes 0x2, 0x96,
      // 0x2588.
      glyph = c & (length == 2 ? 0x1f : 0x0f);
      for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[i + k]);
        if ((next & 0xc0) != 0x80) Fault("byte " + std::to_string(next) + " inside a character");
        glyph = glyph << 6 | (next & 0x3f);
      }
      i += length - 1;
    } else if (c < 0x20 || c == 0x7f) {
      Fault("control byte " + std::to_string(c));
    }
    Slot& slot = SlotAt(row_, column_);
    slot.look = pen_;
    slot.look.glyph = glyph;
    slot.written = true;
    slot.since_mark = true;
    // In the last column the cursor stays, so a further character replaces the one just written
    // there.
    if (column_ < columns_) ++column_;
  }
}

// Slots move up with their flags, while the cursor and pen stay. The new rows count as written, so
// Differences names their blanks as shown instead of as never written.
void TerminalModel::Scroll(int lines) {
  const auto width = static_cast<std::ptrdiff_t>(columns_);
  for (int k = 0; k < lines; ++k) {
    std::move(slots_.begin() + width, slots_.end(), slots_.begin());
    std::fill(slots_.end() - width, slots_.end(), Slot{Look{}, true, true});
  }
}

std::size_t TerminalModel::Sequence(std::string_view bytes, std::size_t start) {
  if (start + 1 >= bytes.size() || bytes[start + 1] != '[') {
    Fault("ESC without [");
    // Only the ESC is used up; the next byte is read as an ordinary character.
    return start;
  }
  std::vector<int> numbers;
  int number = -1;  // no digits: the parameter's default
  std::size_t end = start + 2;
  for (; end < bytes.size(); ++end) {
    const char p = bytes[end];
    if (p >= '0' && p <= '9') {
      number = (number < 0 ? 0 : number * 10) + (p - '0');
      // The cap keeps a long run of digits from overflowing the int.
      if (number >= 10'000) {
        Fault("a huge parameter");
        number = 9'999;
      }
    } else if (p == ';') {
      numbers.push_back(number);
      number = -1;
    } else {
      break;
    }
  }
  // Returning the last index ends Feed's loop.
  if (end == bytes.size()) {
    Fault("a sequence cut short");
    return end - 1;
  }
  // The final byte closes the last parameter, so there is at least one: ESC[H gives {-1}, and
  // ESC[;5H gives {-1, 5}.
  numbers.push_back(number);
  Apply(bytes[end], numbers);
  return end;
}

void TerminalModel::Apply(char final, const std::vector<int>& numbers) {
  // A parameter that is absent, empty or 0 counts as 1.
  const auto arg = [&](std::size_t k) {
    return k < numbers.size() && numbers[k] > 0 ? numbers[k] : 1;
  };
  switch (final) {
    case 'H':
      if (numbers.size() > 2) Fault("CUP with more than two parameters");
      if (arg(0) > rows_ || arg(1) > columns_) {
        Fault("CUP outside the window");
        return;
      }
      row_ = arg(0);
      column_ = arg(1);
      break;
    case 'C':
      if (numbers.size() != 1) Fault("CUF with several parameters");
      // From column 78 of 80, a move by 2 is the furthest allowed; a move by 3 is a fault and
      // leaves the cursor alone.
      if (column_ + arg(0) > columns_) {
        Fault("CUF beyond the window");
        return;
      }
      column_ += arg(0);
      break;
    case 'J':
      // Only the whole window is cleared, in the terminal's own colours:
      // as it was before anything was written.
      if (numbers.size() != 1 || numbers[0] != 2) Fault("ED other than of the whole window");
      if (!(pen_ == Look{})) Fault("ED with attributes set");
      // This clears the written flags too, so a cell with content that is not sent again shows up
      // in Differences. The cursor stays where it was.
      for (Slot& slot : slots_) slot = Slot{};
      break;
    case 'X': {
      // Erases with the background set, as xterm, VTE, konsole, the Linux
      // console and libvterm do; what it does to other attributes differs.
      if (numbers.size() != 1) Fault("ECH with several parameters");
      if (pen_.blink || pen_.reverse) Fault("ECH with blinking or reverse video set");
      if (!capabilities_.erases_in_colour) Fault("ECH where it erases in the default colours");
      // The erasure is cut off at the right edge and does not move the cursor: 5 characters from
      // column 79 of 80 blank only 79 and 80.
      for (int column = column_; column < column_ + arg(0) && column <= columns_; ++column) {
        Slot& slot = SlotAt(row_, column);
        slot.look = Look{U' ', pen_.foreground, pen_.background, false, false};
        slot.written = true;
        slot.since_mark = true;
      }
      break;
    }
    case 'm':
      // Attribute returns the last index it used, so in 38;5;4;5 the first 5 and the 4 belong to
      // the colour and the last 5 sets blinking.
      for (std::size_t k = 0; k < numbers.size(); ++k) k = Attribute(numbers, k);
      break;
    default: Fault(std::string("sequence ") + final);
  }
}

std::size_t TerminalModel::Attribute(const std::vector<int>& numbers, std::size_t k) {
  using console::ColourDepth;
  const int n = numbers[k];
  // `base` is 30 for the foreground and 40 for the background: 31 gives colour 1, and 91 gives 91
  // - 30 - 60 + 8 = 9. Only `base` + 8 reads further parameters, moving `k` over them.
  const auto colour = [&](int& target, int base) {
    if (capabilities_.colours == ColourDepth::kNone) Fault("colour SGR " + std::to_string(n));
    if (n >= base && n <= base + 7) target = n - base;
    if (n >= base + 60 && n <= base + 67) target = n - base - 60 + 8;
    if (n != base + 8) return;
    if (k + 2 < numbers.size() && numbers[k + 1] == 5) {
      if (capabilities_.colours < ColourDepth::kPalette256) {
        Fault("SGR " + std::to_string(n) + ";5 below 256 colours");
      }
      target = numbers[k + 2];
      k += 2;
    } else if (k + 4 < numbers.size() && numbers[k + 1] == 2) {
      if (capabilities_.colours != ColourDepth::kTrueColour) {
        Fault("SGR " + std::to_string(n) + ";2 without 24-bit colour");
      }
      target = kDirectColour | numbers[k + 2] << 16 | numbers[k + 3] << 8 | numbers[k + 4];
      k += 4;
    } else {
      Fault("SGR " + std::to_string(n) + " without a colour");
    }
  };
  // An empty parameter is -1, so ESC[m resets like ESC[0m. It is the only way back to the default
  // colours, since 39 and 49 are faults here.
  if (n <= 0) {
    pen_ = Look{};
  } else if ((n >= 30 && n <= 38) || (n >= 90 && n <= 97)) {
    colour(pen_.foreground, 30);
  } else if ((n >= 40 && n <= 48) || (n >= 100 && n <= 107)) {
    colour(pen_.background, 40);
  } else if (n == 5 || n == 7) {
    if (n == 7) FaultReverseOverDirectColour();
    (n == 5 ? pen_.blink : pen_.reverse) = true;
  } else if (n == 25 || n == 27) {
    if (capabilities_.colours == ColourDepth::kNone) Fault("SGR " + std::to_string(n));
    if (n == 27) FaultReverseOverDirectColour();
    (n == 25 ? pen_.blink : pen_.reverse) = false;
  } else {
    Fault("SGR " + std::to_string(n));
  }
  return k;
}

Look ShownLook(const TerminalModel& terminal, int row, int column) {
  Look look = terminal.At(row, column);
  // Without colours there is nothing to swap, so the flag stays and ExpectedLook sets it as well.
  if (terminal.capabilities().colours != console::ColourDepth::kNone && look.reverse) {
    std::swap(look.foreground, look.background);
    look.reverse = false;
  }
  return look;
}

Look ExpectedLook(const console::GridCell& cell, console::Capabilities capabilities) {
  if (cell.plain != 0) return Look{};
  // Attribute 0x9E is foreground 14 on background 1, blinking.
  const int foreground = cell.attribute & 0x0f;
  const int background = (cell.attribute >> 4) & 0x07;
  const bool blink = (cell.attribute & 0x80) != 0;
  const bool colours = capabilities.colours != console::ColourDepth::kNone;
  const char32_t c = cell.character;
  const bool printable = c >= 0x20 && c <= 0x7e;
  // Leaves out the control codes 0x80 to 0x9F and the surrogates, which are not characters to
  // show.
  const bool shown = capabilities.utf8 && c >= 0xa0 && c < 0x10000 && (c < 0xd800 || c > 0xdfff);
  Look look{printable || shown ? c : U'?', ShownColour(capabilities.colours, foreground),
            ShownColour(capabilities.colours, background), blink, false};
  // A space has nothing that could blink, so a blinking block needs the real glyph. Otherwise the
  // block's colour becomes the background, or reverse video where both colours are the default and
  // the space would be invisible.
  if (c == console::kFullBlockCharacter) {
    if (blink && capabilities.utf8) {
      look.glyph = kBlockGlyph;
    } else {
      look.glyph = U' ';
      look.background = look.foreground;
      look.reverse = !colours;
    }
  }
  return look;
}

std::string Differences(const TerminalModel& terminal, const console::Grid& grid) {
  std::string out;
  // Cells are compared only when the sizes agree, as the loops use the terminal's size to index
  // the grid.
  if (grid.rows() != terminal.rows() || grid.columns() != terminal.columns()) {
    return "a grid of " + std::to_string(grid.rows()) + " x " + std::to_string(grid.columns()) +
           " for a window of " + std::to_string(terminal.rows()) + " x " +
           std::to_string(terminal.columns()) + "\n";
  }
  int wrong = 0;
  for (int row = 1; row <= terminal.rows(); ++row) {
    for (int column = 1; column <= terminal.columns(); ++column) {
      // The grid counts from 0, the terminal from 1.
      const console::GridCell& cell = grid.at(row - 1, column - 1);
      const Look expected = ExpectedLook(cell, terminal.capabilities());
      Look shown = ShownLook(terminal, row, column);
      // A space's foreground cannot be seen.
      if (expected.glyph == U' ' && cell.plain == 0) shown.foreground = expected.foreground;
      // A plain cell may be as the clear left it.
      if ((terminal.Written(row, column) || cell.plain != 0) && shown == expected) continue;
      // Every wrong cell is counted but only five are described: seven wrong cells give five lines
      // and a total.
      if (++wrong <= 5) {
        out += "cell " + std::to_string(row) + "," + std::to_string(column) + ": " +
               (terminal.Written(row, column) ? Describe(shown) : "never written") + ", expected " +
               Describe(expected) + "\n";
      }
    }
  }
  if (wrong > 5) out += std::to_string(wrong) + " cells wrong in all\n";
  return out;
}

}  // namespace zendrivo::testing
