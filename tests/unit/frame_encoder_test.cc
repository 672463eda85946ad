#include "console/frame_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "clock/decoration.h"
#include "clock/glyphs.h"
#include "fake_clock.h"

namespace zendrivo::console {
namespace {

constexpr std::string_view kBlockGlyph = "\xe2\x96\x88";

// Just enough of a terminal with the given capabilities to replay what the
// encoder sends: cursor positioning (CUP, CUF), SGR attributes and
// characters, with autowrap off. Anything it would not understand fails
// the test: a colour sequence beyond its depth, SGR 25 or 27 without
// colours (a VT100 lacks them), or a byte beyond ASCII other than U+2588 in
// UTF-8.
class MiniTerminal {
 public:
  // Colours as the terminal resolves them: a palette index 0-255, kDirect
  // plus 0xRRGGBB, or -1 for the default.
  static constexpr int kDirect = 1 << 24;

  struct Shown {
    std::string glyph = " ";
    int foreground = -1;
    int background = -1;
    bool blink = false;
    bool reverse = false;
    friend bool operator==(const Shown&, const Shown&) = default;
  };

  MiniTerminal(int rows, int columns, Capabilities capabilities)
      : rows_(rows),
        columns_(columns),
        capabilities_(capabilities),
        cells_(static_cast<std::size_t>(rows * columns)) {}

  void Feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\x1b') {
        i = Sequence(bytes, i);
        continue;
      }
      std::string glyph(1, c);
      if (static_cast<unsigned char>(c) >= 0x80) {
        ASSERT_TRUE(capabilities_.utf8) << "byte " << int(static_cast<unsigned char>(c));
        glyph = bytes.substr(i, kBlockGlyph.size());
        ASSERT_EQ(glyph, kBlockGlyph);
        i += kBlockGlyph.size() - 1;
      } else {
        ASSERT_TRUE(c >= 0x20 && c <= 0x7e) << "control byte " << int(c);
      }
      At(row_, column_) = Shown{glyph, foreground_, background_, blink_, reverse_};
      if (column_ < columns_) ++column_;
    }
  }

  Shown& At(int row, int column) {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
  }

 private:
  // Applies the sequence starting at `start`; returns the index of its end.
  std::size_t Sequence(const std::string& bytes, std::size_t start) {
    EXPECT_EQ(bytes.at(start + 1), '[');
    std::size_t end = start + 2;
    while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
    EXPECT_LT(end, bytes.size());
    std::vector<int> numbers;
    std::string number;
    for (std::size_t k = start + 2; k <= end && k < bytes.size(); ++k) {
      if (bytes[k] >= '0' && bytes[k] <= '9') {
        number.push_back(bytes[k]);
      } else {
        numbers.push_back(number.empty() ? -1 : std::stoi(number));
        number.clear();
      }
    }
    if (end < bytes.size()) Apply(bytes[end], numbers);
    return end;
  }

  void Apply(char final, const std::vector<int>& numbers) {
    const auto arg = [&](std::size_t k) {
      return k < numbers.size() && numbers[k] > 0 ? numbers[k] : 1;
    };
    switch (final) {
      case 'H':
        row_ = arg(0);
        column_ = arg(1);
        break;
      case 'C': column_ = std::min(columns_, column_ + arg(0)); break;
      case 'm':
        for (std::size_t k = 0; k < numbers.size(); ++k) k = Attribute(numbers, k);
        break;
      default: ADD_FAILURE() << "sequence " << final;
    }
    EXPECT_GE(row_, 1);
    EXPECT_LE(row_, rows_);
  }

  // Applies the SGR parameter at `k`; returns the index of its last number.
  std::size_t Attribute(const std::vector<int>& numbers, std::size_t k) {
    const int n = numbers[k];
    const auto colour = [&](int& target, int base) {
      if (n >= base && n <= base + 7) target = n - base;
      if (n >= base + 60 && n <= base + 67) target = n - base - 60 + 8;
      const bool extended = n == base + 8;
      if (extended && k + 2 < numbers.size() && numbers[k + 1] == 5) {
        EXPECT_GE(capabilities_.colours, ColourDepth::kPalette256) << "SGR " << n << ";5";
        target = numbers[k + 2];
        k += 2;
      } else if (extended && k + 4 < numbers.size() && numbers[k + 1] == 2) {
        EXPECT_EQ(capabilities_.colours, ColourDepth::kTrueColour) << "SGR " << n << ";2";
        target = kDirect | numbers[k + 2] << 16 | numbers[k + 3] << 8 | numbers[k + 4];
        k += 4;
      } else if (extended) {
        ADD_FAILURE() << "SGR " << n << " without a colour";
      }
      EXPECT_NE(capabilities_.colours, ColourDepth::kNone) << "colour SGR " << n;
    };
    if (n <= 0) {
      foreground_ = background_ = -1;
      blink_ = reverse_ = false;
    } else if ((n >= 30 && n <= 38) || (n >= 90 && n <= 97)) {
      colour(foreground_, 30);
    } else if ((n >= 40 && n <= 48) || (n >= 100 && n <= 107)) {
      colour(background_, 40);
    } else if (n == 5 || n == 7) {
      (n == 5 ? blink_ : reverse_) = true;
    } else if (n == 25 || n == 27) {
      // VT220 and later; a terminal without colours may be a VT100.
      EXPECT_NE(capabilities_.colours, ColourDepth::kNone) << "SGR " << n;
      (n == 25 ? blink_ : reverse_) = false;
    } else {
      ADD_FAILURE() << "SGR " << n;
    }
    return k;
  }

  int rows_;
  int columns_;
  Capabilities capabilities_;
  std::vector<Shown> cells_;
  int row_ = 1;
  int column_ = 1;
  int foreground_ = -1;
  int background_ = -1;
  bool blink_ = false;
  bool reverse_ = false;
};

// How a terminal of the given depth resolves a PC colour that was sent
// right: the ANSI colour of the same name, the nearest palette entry, or
// the exact RGB value.
int ShownColour(ColourDepth depth, int pc) {
  constexpr int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  const Rgb rgb = kPcColours[static_cast<std::size_t>(pc)];
  switch (depth) {
    case ColourDepth::kNone: return -1;
    case ColourDepth::kAnsi16: return kAnsi[pc];
    case ColourDepth::kPalette256: return NearestPaletteEntry(rgb);
    case ColourDepth::kTrueColour:
      return MiniTerminal::kDirect | rgb.red << 16 | rgb.green << 8 | rgb.blue;
  }
  return -1;
}

// What a cell must look like: a character in its colours, blinking with
// bit 7; a block a space on its colour, or a reverse-video space without
// colours, or U+2588 when blinking in UTF-8.
MiniTerminal::Shown Expected(const Cell& cell, Capabilities capabilities) {
  const int foreground = cell.attribute & 0x0f;
  const int background = (cell.attribute >> 4) & 0x07;
  const bool blink = (cell.attribute & 0x80) != 0;
  const bool colours = capabilities.colours != ColourDepth::kNone;
  MiniTerminal::Shown shown{std::string(1, static_cast<char>(cell.character)),
                            ShownColour(capabilities.colours, foreground),
                            ShownColour(capabilities.colours, background), blink, false};
  if (cell.character == kFullBlock) {
    if (blink && capabilities.utf8) {
      shown.glyph = kBlockGlyph;
    } else {
      shown.glyph = " ";
      shown.background = shown.foreground;
      shown.reverse = !colours;
    }
  }
  return shown;
}

void ExpectShows(MiniTerminal& terminal, const Screen& screen, const Placement& placement,
                 Capabilities capabilities) {
  int wrong = 0;
  for (int row = 1; row <= kRows; ++row) {
    const int window_row = placement.rows[static_cast<std::size_t>(row - 1)];
    if (window_row == 0) continue;
    for (int column = 1; column <= kColumns; ++column) {
      MiniTerminal::Shown expected = Expected(screen.at(row, column), capabilities);
      MiniTerminal::Shown shown = terminal.At(window_row, placement.left + column);
      // A space's foreground cannot be seen.
      if (expected.glyph == " ") shown.foreground = expected.foreground;
      if (shown != expected && ++wrong <= 5) {
        ADD_FAILURE() << "cell " << row << "," << column << ": '" << shown.glyph << "' "
                      << shown.foreground << " on " << shown.background << " blink " << shown.blink
                      << " reverse " << shown.reverse << ", expected '" << expected.glyph << "' "
                      << expected.foreground << " on " << expected.background << " blink "
                      << expected.blink << " reverse " << expected.reverse;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The clock's picture at a pinned time.
Screen Clock(int hour, int minute, int second) {
  testing::FakeTimeSource source(2024, 3, 7, hour, minute, second);
  ClockServices clock(source);
  Screen screen;
  screen.SetColour(1, 7);
  screen.ClearScreen();
  clock::PaintDecoration(screen);
  screen.SetColour(1, 7);
  clock::DrawDigitRows(screen, clock::LoadGlyphTable(), clock.ReadTimeString());
  clock::WriteDateLine(screen, clock);
  return screen;
}

// Every colour attribute: a letter in each foreground 0-31 on each
// background, and a block in each.
Screen Palette() {
  Screen screen;
  screen.SetColour(1, 7);
  screen.ClearScreen();
  for (int background = 0; background < 8; ++background) {
    screen.MoveCursor(2 + background, 2);
    for (int foreground = 0; foreground < 32; ++foreground) {
      screen.SetColour(foreground, background);
      screen.WriteText(std::string(1, static_cast<char>('A' + foreground % 26)));
    }
  }
  screen.MoveCursor(12, 2);
  for (int foreground = 0; foreground < 32; ++foreground) {
    screen.SetColour(foreground, 7);
    screen.WriteText(std::string(2, static_cast<char>(kFullBlock)));
  }
  return screen;
}

struct TerminalCase {
  const char* name;
  Capabilities capabilities;
  // Bytes allowed per changed cell for the clock's second-to-second change:
  // one for the character, the rest for moves and colour switches.
  double bytes_per_changed_cell;
};

const TerminalCase kTerminals[] = {
    {"ansi16", {ColourDepth::kAnsi16, false}, 6},
    {"ansi16_utf8", {ColourDepth::kAnsi16, true}, 6},
    {"palette256", {ColourDepth::kPalette256, false}, 8},
    {"truecolour", {ColourDepth::kTrueColour, true}, 10.5},
    {"no_colours", {ColourDepth::kNone, false}, 6},
    {"no_colours_utf8", {ColourDepth::kNone, true}, 6},
};

void PrintTo(const TerminalCase& terminal, std::ostream* out) { *out << terminal.name; }

class FrameEncoderTest : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(FrameEncoderTest, FirstFrameShowsEveryCellWithEveryAttributeSet) {
  const Capabilities capabilities = GetParam().capabilities;
  for (const Screen& screen : {Clock(12, 34, 56), Palette()}) {
    FrameEncoder encoder(capabilities);
    std::string out;
    encoder.Encode(nullptr, screen.cells(), Placement{}, out);
    EXPECT_EQ(out.rfind("\x1b[1H\x1b[0", 0), 0u) << "starts at home with a full reset";
    MiniTerminal terminal(25, 80, capabilities);
    terminal.Feed(out);
    ExpectShows(terminal, screen, Placement{}, capabilities);
  }
}

TEST_P(FrameEncoderTest, SecondToSecondChangeSendsOnlyTheChangedCells) {
  const auto [name, capabilities, bytes_per_changed_cell] = GetParam();
  const Screen before = Clock(12, 34, 56);
  const Screen after = Clock(12, 34, 57);
  FrameEncoder encoder(capabilities);
  std::string full;
  const Placement centred = Shifted(7, 20, 120);
  encoder.Encode(nullptr, before.cells(), centred, full);
  std::string change;
  encoder.Encode(&before.cells(), after.cells(), centred, change);

  MiniTerminal terminal(40, 120, capabilities);
  terminal.Feed(full);
  terminal.Feed(change);
  ExpectShows(terminal, after, centred, capabilities);

  int changed = 0;
  for (std::size_t i = 0; i < before.cells().size(); ++i) {
    changed += before.cells()[i] == after.cells()[i] ? 0 : 1;
  }
  EXPECT_GT(changed, 0);
  EXPECT_LE(static_cast<double>(change.size()), changed * bytes_per_changed_cell);
  if (capabilities.colours != ColourDepth::kNone) {
    EXPECT_EQ(change.find("\x1b[0"), std::string::npos) << "no needless reset";
  }
}

// The most parameters in any one control sequence of `bytes`.
std::size_t MostParameters(const std::string& bytes) {
  std::size_t most = 0;
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 1)) {
    std::size_t count = 1;
    std::size_t k = at + 2;
    for (; k < bytes.size() && !(bytes[k] >= 0x40 && bytes[k] <= 0x7e); ++k) {
      count += bytes[k] == ';' || bytes[k] == ':' ? 1 : 0;
    }
    most = std::max(most, count);
  }
  return most;
}

// Some terminals ignore a sequence of more than 10 parameters. Every pen
// change is made here: from no known pen, from the reset that ends a frame,
// and from each attribute to each other, for letters and blocks alike.
TEST_P(FrameEncoderTest, NoSequenceCarriesMoreThanTenParameters) {
  const Capabilities capabilities = GetParam().capabilities;
  const std::string kinds[] = {"a", std::string(1, static_cast<char>(kFullBlock))};
  std::size_t most = 0;
  for (int first = 0; first < 256; ++first) {
    for (const std::string& first_kind : kinds) {
      for (const std::string& next_kind : kinds) {
        Screen screen;
        const auto write = [&](int attribute, const std::string& text) {
          screen.SetColour((attribute & 15) + (attribute & 128 ? 16 : 0), (attribute >> 4) & 7);
          screen.WriteText(text);
        };
        for (int next = 0; next < 256; ++next) {
          write(first, first_kind);
          write(next, next_kind);
        }
        FrameEncoder encoder(capabilities);
        std::string out;
        encoder.Encode(nullptr, screen.cells(), Placement{}, out);
        encoder.Park(23, 1, out);
        encoder.Encode(nullptr, screen.cells(), Placement{}, out);
        most = std::max(most, MostParameters(out));
        if (first % 51 == 0) {
          MiniTerminal terminal(25, 80, capabilities);
          terminal.Feed(out);
          ExpectShows(terminal, screen, Placement{}, capabilities);
        }
      }
    }
  }
  EXPECT_LE(most, 10u);
}

TEST_P(FrameEncoderTest, ParkingResetsTheColoursAndTheNextFrameSetsThemAgain) {
  const Capabilities capabilities = GetParam().capabilities;
  const Screen before = Clock(12, 34, 56);
  const Screen after = Clock(12, 34, 57);
  FrameEncoder encoder(capabilities);
  std::string out;
  encoder.Encode(nullptr, before.cells(), Placement{}, out);
  encoder.Park(23, 1, out);
  EXPECT_TRUE(out.ends_with("\x1b[0m\x1b[23H"));
  std::string change;
  encoder.Encode(&before.cells(), after.cells(), Placement{}, change);
  if (capabilities.colours != ColourDepth::kNone) {
    EXPECT_EQ(change.find("\x1b[0"), std::string::npos) << "no reset after a reset";
  }
  MiniTerminal terminal(25, 80, capabilities);
  terminal.Feed(out);
  terminal.Feed(change);
  ExpectShows(terminal, after, Placement{}, capabilities);
  // Parked again: only the reset and the move, or nothing where nothing
  // was written since.
  std::string parked;
  encoder.Park(23, 1, parked);
  EXPECT_EQ(parked, change.empty() ? "" : "\x1b[0m\x1b[23H");
  std::string again;
  encoder.Park(23, 1, again);
  EXPECT_EQ(again, "");
}

INSTANTIATE_TEST_SUITE_P(Capabilities, FrameEncoderTest, ::testing::ValuesIn(kTerminals),
                         [](const auto& test) { return std::string(test.param.name); });

// Every row different, so that a row shown in the wrong place is seen.
Screen NumberedRows(char first) {
  Screen screen;
  screen.SetColour(1, 7);
  screen.ClearScreen();
  for (int row = 1; row <= kRows; ++row) {
    screen.MoveCursor(row, row);
    screen.WriteText(std::string(3, static_cast<char>(first + row)));
  }
  return screen;
}

TEST(FrameEncoderFitTest, LowWindowShowsEveryKeptRowInItsPlaceAndNoOther) {
  const Capabilities capabilities{ColourDepth::kAnsi16, false};
  for (int rows = kFewestRows; rows < kRows; ++rows) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    const Placement placement = FitWindow(rows, 90).placement;
    const Screen before = NumberedRows('A');
    const Screen after = NumberedRows('a');
    FrameEncoder encoder(capabilities);
    std::string out;
    encoder.Encode(nullptr, before.cells(), placement, out);
    encoder.Encode(&before.cells(), after.cells(), placement, out);
    // The terminal fails the test on a move beyond its last row.
    MiniTerminal terminal(rows, 90, capabilities);
    terminal.Feed(out);
    ExpectShows(terminal, after, placement, capabilities);
  }
}

TEST(FrameEncoderBytesTest, ExactBytesForASmallChange) {
  Screen before;
  before.SetColour(1, 7);
  before.ClearScreen();
  Screen after = before;
  after.MoveCursor(3, 10);
  after.WriteText("ab");
  after.MoveCursor(13);
  after.WriteText("c");  // one unchanged cell between: rewritten, not jumped
  after.MoveCursor(30);
  const std::string block(1, static_cast<char>(kFullBlock));
  after.WriteText(block);
  after.MoveCursor(4, 1);
  after.SetColour(4, 7);
  after.WriteText("x");
  after.SetColour(17, 7);  // blinking blue
  after.WriteText("y" + block);
  after.SetColour(1, 7);
  after.WriteText("z");

  const struct {
    Capabilities capabilities;
    std::string bytes;
  } cases[] = {
      {{ColourDepth::kAnsi16, false},
       "\x1b[3;10Hab c\x1b[16C\x1b[44m "  // a block: a space on blue
       "\x1b[4H\x1b[31;47mx\x1b[34;5my\x1b[44m \x1b[47;25mz"},
      {{ColourDepth::kAnsi16, true},
       "\x1b[3;10Hab c\x1b[16C\x1b[44m "
       "\x1b[4H\x1b[31;47mx\x1b[34;5my\xe2\x96\x88\x1b[25mz"},  // a blinking block: U+2588
      {{ColourDepth::kPalette256, false},
       "\x1b[3;10Hab c\x1b[16C\x1b[48;5;19m "
       "\x1b[4H\x1b[38;5;124;48;5;248mx\x1b[38;5;19;5my\x1b[48;5;19m \x1b[48;5;248;25mz"},
      {{ColourDepth::kTrueColour, true},
       "\x1b[3;10Hab c\x1b[16C\x1b[48;2;0;0;170m "
       "\x1b[4H\x1b[38;2;170;0;0;48;2;170;170;170mx\x1b[38;2;0;0;170;5my\xe2\x96\x88"
       "\x1b[25mz"},
      {{ColourDepth::kNone, false},
       "\x1b[3;10Hab c\x1b[16C\x1b[7m "             // a block: a reverse-video space
       "\x1b[4H\x1b[0mx\x1b[5my\x1b[7m \x1b[0mz"},  // a VT100 turns off by a reset
      {{ColourDepth::kNone, true},
       "\x1b[3;10Hab c\x1b[16C\x1b[7m "
       "\x1b[4H\x1b[0mx\x1b[5my\xe2\x96\x88\x1b[0mz"},
  };
  for (const auto& [capabilities, bytes] : cases) {
    FrameEncoder encoder(capabilities);
    std::string first;
    encoder.Encode(nullptr, before.cells(), Placement{}, first);
    std::string out;
    encoder.Encode(&before.cells(), after.cells(), Placement{}, out);
    EXPECT_EQ(out, bytes) << "depth " << static_cast<int>(capabilities.colours) << " utf8 "
                          << capabilities.utf8;
  }
}

TEST(FrameEncoderBytesTest, ControlBytesInTheBufferNeverReachTheTerminal) {
  Screen screen;
  screen.SetColour(1, 7);
  screen.ClearScreen();
  screen.WriteText(std::string("\x1b\x07\n\x9b\x7f", 5));
  const Capabilities capabilities{ColourDepth::kTrueColour, true};
  FrameEncoder encoder(capabilities);
  std::string out;
  encoder.Encode(nullptr, screen.cells(), Placement{}, out);
  MiniTerminal terminal(25, 80, capabilities);
  terminal.Feed(out);
  for (int column = 1; column <= 5; ++column) EXPECT_EQ(terminal.At(1, column).glyph, "?");
}

}  // namespace
}  // namespace zendrivo::console
