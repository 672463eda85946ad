#include "console/frame_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console/presentation.h"
#include "picture.h"
#include "terminal_model.h"

namespace zendrivo::console {
namespace {

using clock::FitWindow;
using clock::kFewestRows;
using clock::Placement;
using clock::Shifted;
using testing::ClockPicture;
using testing::Differences;
using testing::EncodeChange;
using testing::GridOf;
using testing::ScreenOf;
using testing::TerminalModel;

// The terminal shows exactly `screen` at `placement`, and understood
// everything it was sent.
void ExpectShows(const TerminalModel& terminal, const Screen& screen,
                 const Placement& placement = Placement{}) {
  EXPECT_EQ(terminal.fault(), "");
  EXPECT_EQ(Differences(terminal, GridOf(screen.cells(), placement, terminal.rows())), "");
}

// The clock's picture at a pinned time on 7 March 2024.
Screen Clock(const char* time) { return ScreenOf(ClockPicture(time, "07.03.2024")); }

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
  for (const Screen& screen : {Clock("12:34:56"), Palette()}) {
    FrameEncoder encoder(capabilities);
    std::string out;
    EncodeChange(encoder, nullptr, screen.cells(), Placement{}, out);
    EXPECT_EQ(out.rfind("\x1b[1H\x1b[0", 0), 0u) << "starts at home with a full reset";
    TerminalModel terminal(25, 80, capabilities);
    terminal.Feed(out);
    ExpectShows(terminal, screen);
  }
}

TEST_P(FrameEncoderTest, SecondToSecondChangeSendsOnlyTheChangedCells) {
  const auto [name, capabilities, bytes_per_changed_cell] = GetParam();
  const Screen before = Clock("12:34:56");
  const Screen after = Clock("12:34:57");
  FrameEncoder encoder(capabilities);
  std::string full;
  const Placement centred = Shifted(7, 20, 120);
  EncodeChange(encoder, nullptr, before.cells(), centred, full, 40);
  std::string change;
  EncodeChange(encoder, &before.cells(), after.cells(), centred, change, 40);

  TerminalModel terminal(40, 120, capabilities);
  terminal.Feed(full);
  terminal.Feed(change);
  ExpectShows(terminal, after, centred);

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
        EncodeChange(encoder, nullptr, screen.cells(), Placement{}, out);
        encoder.Park(23, 1, out);
        EncodeChange(encoder, nullptr, screen.cells(), Placement{}, out);
        most = std::max(most, MostParameters(out));
        if (first % 51 == 0) {
          TerminalModel terminal(25, 80, capabilities);
          terminal.Feed(out);
          ExpectShows(terminal, screen);
        }
      }
    }
  }
  EXPECT_LE(most, 10u);
}

TEST_P(FrameEncoderTest, ParkingResetsTheColoursAndTheNextFrameSetsThemAgain) {
  const Capabilities capabilities = GetParam().capabilities;
  const Screen before = Clock("12:34:56");
  const Screen after = Clock("12:34:57");
  FrameEncoder encoder(capabilities);
  std::string out;
  EncodeChange(encoder, nullptr, before.cells(), Placement{}, out);
  encoder.Park(23, 1, out);
  EXPECT_TRUE(out.ends_with("\x1b[0m\x1b[23H"));
  std::string change;
  EncodeChange(encoder, &before.cells(), after.cells(), Placement{}, change);
  if (capabilities.colours != ColourDepth::kNone) {
    EXPECT_EQ(change.find("\x1b[0"), std::string::npos) << "no reset after a reset";
  }
  TerminalModel terminal(25, 80, capabilities);
  terminal.Feed(out);
  terminal.Feed(change);
  ExpectShows(terminal, after);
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

// A frame's bytes depend on nothing the encoder keeps but where the cursor
// and the pen stand. Over a run of frames as the presentation hands them
// over (the clock's seconds with the redrawn areas to be written again,
// now and then a few cells changed anywhere, a frame in full, another
// placement), every frame's bytes are exactly those of an encoder that
// never saw a frame before, from the same parked state, and the terminal
// shows every frame.
TEST_P(FrameEncoderTest, EachFrameSendsWhatAFreshEncoderSends) {
  Capabilities capabilities = GetParam().capabilities;
  for (const bool erases : {true, false}) {
    capabilities.erases_in_colour = erases;
    std::mt19937 random(7);
    const auto chance = [&](int percent) {
      return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    FrameEncoder encoder(capabilities);
    TerminalModel terminal(25, 80, capabilities);
    std::string parked;
    encoder.Park(23, 1, parked);
    terminal.Feed(parked);
    Cells shown{};
    bool first = true;
    for (int second = 0; second < 150; ++second) {
      // Room for any int, so that no build warns of a truncation.
      char time[32];
      std::snprintf(time, sizeof time, "12:%02d:%02d", 34 + second / 60, second % 60);
      Cells next = Clock(time).cells();
      const int edits = chance(30) ? std::uniform_int_distribution<int>(1, 4)(random) : 0;
      for (int k = 0; k < edits; ++k) {
        Cell& cell = next[std::uniform_int_distribution<std::size_t>(0, next.size() - 1)(random)];
        const unsigned char characters[] = {' ', kFullBlock, 'a'};
        const std::uint8_t attributes[] = {0x71, 0x17, 0x47, 0xf4, 0x74};
        cell.character = characters[std::uniform_int_distribution<int>(0, 2)(random)];
        cell.attribute = attributes[std::uniform_int_distribution<int>(0, 4)(random)];
      }
      const bool full = first || chance(5);
      Cells previous = shown;
      for (const testing::Area& area : testing::kRedrawnAreas) {
        for (int row = area.top; row <= area.bottom; ++row) {
          for (int column = area.left; column <= area.right; ++column) {
            Cell& cell = previous[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
            cell = next[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
            cell.character = static_cast<unsigned char>(cell.character ^ 1);
          }
        }
      }
      const Placement placement = chance(5) ? Shifted(1, 3, 86) : Placement{};
      SCOPED_TRACE(std::string(time) + (erases ? "" : ", no erase"));

      std::string out;
      EncodeChange(encoder, full ? nullptr : &previous, next, placement, out, 26);
      FrameEncoder fresh(capabilities);
      std::string ignored;
      fresh.Park(23, 1, ignored);
      std::string expected;
      EncodeChange(fresh, full ? nullptr : &previous, next, placement, expected, 26);
      ASSERT_EQ(out, expected);
      encoder.Park(23, 1, out);
      // A frame shown elsewhere leaves the next to be written in full.
      first = placement.left != 0;
      if (first) continue;
      terminal.Feed(out);
      shown = next;
      EXPECT_EQ(terminal.fault(), "");
      EXPECT_EQ(Differences(terminal, GridOf(next, placement)), "");
    }
  }
}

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
    EncodeChange(encoder, nullptr, before.cells(), placement, out, rows);
    EncodeChange(encoder, &before.cells(), after.cells(), placement, out, rows);
    // The terminal takes no move beyond its last row.
    TerminalModel terminal(rows, 90, capabilities);
    terminal.Feed(out);
    ExpectShows(terminal, after, placement);
  }
}

// Encodes `before` in full and then the change to `after`, replays both
// into a terminal and expects it to show `after`; returns the change.
std::string ExpectChangeShows(const Screen& before, const Screen& after,
                              Capabilities capabilities) {
  FrameEncoder encoder(capabilities);
  std::string first;
  EncodeChange(encoder, nullptr, before.cells(), Placement{}, first);
  std::string change;
  EncodeChange(encoder, &before.cells(), after.cells(), Placement{}, change);
  TerminalModel terminal(25, 80, capabilities);
  terminal.Feed(first);
  terminal.Feed(change);
  ExpectShows(terminal, after);
  return change;
}

TEST(FrameEncoderBytesTest, ASmallChangeShowsInFewBytes) {
  Screen before;
  before.SetColour(1, 7);
  before.ClearScreen();
  Screen after = before;
  after.MoveCursor(3, 10);
  after.WriteText("ab");
  after.MoveCursor(13);
  after.WriteText("c");  // one unchanged cell between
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

  // What the change may cost: two moves, eight characters and the
  // colour changes each depth needs, the ink of a block included.
  const struct {
    Capabilities capabilities;
    std::size_t most_bytes;
  } cases[] = {
      {{ColourDepth::kAnsi16, false}, 72},      {{ColourDepth::kAnsi16, true}, 60},
      {{ColourDepth::kPalette256, false}, 127}, {{ColourDepth::kTrueColour, true}, 140},
      {{ColourDepth::kNone, false}, 45},        {{ColourDepth::kNone, true}, 43},
  };
  for (const auto& [capabilities, most_bytes] : cases) {
    SCOPED_TRACE("depth " + std::to_string(static_cast<int>(capabilities.colours)) + " utf8 " +
                 std::to_string(capabilities.utf8));
    const std::string change = ExpectChangeShows(before, after, capabilities);
    EXPECT_LE(change.size(), most_bytes) << ::testing::PrintToString(change);
    if (capabilities.colours == ColourDepth::kNone) {
      // A block is a reverse-video space, and a VT100, which knows no
      // SGR 25 or 27 (the terminal faults them), turns blinking off by a
      // reset.
      EXPECT_NE(change.find("\x1b[7m "), std::string::npos);
      EXPECT_NE(change.find("\x1b[0mz"), std::string::npos);
    }
  }
}

// Where an erase (and the move past it) is shorter than the spaces, and
// the terminal erases in the colour set, a run of blanks is erased in its
// own background: a row of red blocks, a run of spaces in another colour. Blinking spaces are
// written, never erased (the terminal faults an erase with blinking set).
TEST(FrameEncoderBytesTest, LongRunsOfBlanksAreErasedInTheirColour) {
  Screen before;
  before.SetColour(1, 7);
  before.ClearScreen();
  Screen after = before;
  after.MoveCursor(1, 1);
  after.SetColour(4, 7);
  after.WriteText(std::string(80, static_cast<char>(kFullBlock)));
  after.MoveCursor(5, 10);
  after.SetColour(14, 1);
  after.WriteText(std::string(40, ' '));
  after.WriteText("|");
  after.MoveCursor(7, 10);
  after.SetColour(17, 2);
  after.WriteText(std::string(20, ' '));
  for (const auto& [name, capabilities, ignored] : kTerminals) {
    SCOPED_TRACE(name);
    const std::string change = ExpectChangeShows(before, after, capabilities);
    if (capabilities.colours != ColourDepth::kNone) {
      EXPECT_NE(change.find("\x1b[80X"), std::string::npos) << "the row of blocks erased";
      EXPECT_NE(change.find("\x1b[40X"), std::string::npos) << "the run erased";
      // The 141 cells alone would take more.
      EXPECT_LT(change.size(), 141u) << ::testing::PrintToString(change);
    }
    // Inside GNU screen an erase would leave the default colours: the
    // spaces are written (the terminal faults an erase there).
    Capabilities screen = capabilities;
    screen.erases_in_colour = false;
    ExpectChangeShows(before, after, screen);
  }
}

// The PC colour a terminal shows as `shown` at `depth`.
Rgb RgbOf(int shown, ColourDepth depth) {
  for (std::size_t pc = 0; pc < kPcColours.size(); ++pc) {
    const Rgb rgb = kPcColours[pc];
    const bool same =
        depth == ColourDepth::kAnsi16 ? testing::AnsiColourOf(static_cast<int>(pc)) == shown
        : depth == ColourDepth::kPalette256
            ? NearestPaletteEntry(rgb) == shown
            : (testing::kDirectColour | rgb.red << 16 | rgb.green << 8 | rgb.blue) == shown;
    if (same) return rgb;
  }
  ADD_FAILURE() << "colour " << shown << " is no PC colour";
  return Rgb{};
}

int Luma(Rgb rgb) { return (299 * rgb.red + 587 * rgb.green + 114 * rgb.blue) / 1000; }

// Some terminals (VTE's, Qt's) paint the cursor in the cell's own colours:
// the ink of every blank the terminal shows (a space, or a block sent as
// one) must contrast with its colour. Over `rows` x `columns` cells from
// `top`, `left` (from 1).
void ExpectInksContrast(const TerminalModel& terminal, ColourDepth depth, int top, int left,
                        int rows, int columns) {
  int dim = 0;
  for (int row = top; row < top + rows; ++row) {
    for (int column = left; column < left + columns; ++column) {
      const testing::Look look = testing::ShownLook(terminal, row, column);
      if (look.glyph != U' ') continue;
      const int contrast =
          Luma(RgbOf(look.foreground, depth)) - Luma(RgbOf(look.background, depth));
      if (contrast > -64 && contrast < 64 && ++dim <= 3) {
        ADD_FAILURE() << "cell " << row << "," << column << ": ink " << look.foreground << " on "
                      << look.background;
      }
    }
  }
}

// The cursor, parked under the picture and shown again at the end, stands
// on a frame block: every blank carries an ink it shows in, while the
// picture looks the same.
TEST(FrameEncoderBytesTest, EveryBlankCarriesAnInkTheCursorShowsIn) {
  for (const auto& [name, capabilities, ignored] : kTerminals) {
    if (capabilities.colours == ColourDepth::kNone) continue;
    SCOPED_TRACE(name);
    TerminalModel terminal(25, 80, capabilities);
    // A full frame, then a change to every attribute.
    const Screen before = Clock("12:34:56");
    const Screen after = Palette();
    FrameEncoder encoder(capabilities);
    std::string out;
    EncodeChange(encoder, nullptr, before.cells(), Placement{}, out);
    encoder.Park(23, 1, out);
    terminal.Feed(out);
    ExpectInksContrast(terminal, capabilities.colours, 1, 1, kRows, kColumns);
    out.clear();
    EncodeChange(encoder, &before.cells(), after.cells(), Placement{}, out);
    terminal.Feed(out);
    ExpectShows(terminal, after);
    ExpectInksContrast(terminal, capabilities.colours, 1, 1, kRows, kColumns);
  }
}

// The other forms' blocks and spaces carry a contrasting ink too, and every
// cell looks as it must: blocks of every colour side by side, spaces on
// every background, letters among blocks.
TEST(FrameEncoderFormTest, EveryBlankCarriesAnInkTheCursorShowsIn) {
  const auto form_of = [](int shift) {
    Grid form(8, 50);
    for (int column = 0; column < 40; ++column) {
      const auto colour = static_cast<std::uint8_t>((column + shift) % 16);
      form.at(2, 3 + column) = Coloured(kFullBlockCharacter, colour);
      form.at(3, 3 + column) = Coloured(U' ', static_cast<std::uint8_t>((colour % 8) << 4 | 15));
      const char32_t mixed[] = {kFullBlockCharacter, U' ', U'x'};
      form.at(4, 3 + column) = Coloured(mixed[(column + shift) % 3], 0x71);
    }
    return form;
  };
  for (const auto& [name, capabilities, ignored] : kTerminals) {
    if (capabilities.colours == ColourDepth::kNone) continue;
    SCOPED_TRACE(name);
    TerminalModel terminal(8, 50, capabilities);
    FrameEncoder encoder(capabilities);
    const Grid before = form_of(0);
    const Grid after = form_of(1);
    for (const auto& [shown, next] :
         {std::pair{static_cast<const Grid*>(nullptr), &before}, std::pair{&before, &after}}) {
      WriteMarks marks;
      marks.Reset(next->rows(), next->columns());
      for (int row = 0; row < next->rows(); ++row) {
        for (int column = 0; column < next->columns(); ++column) {
          const GridCell& cell = next->at(row, column);
          if (shown == nullptr ? cell.plain == 0 : !(shown->at(row, column) == cell)) {
            marks.Mark(row, column);
          }
        }
      }
      std::string out;
      encoder.Encode(*next, marks, out);
      encoder.Park(7, 1, out);
      terminal.Feed(out);
      EXPECT_EQ(terminal.fault(), "");
      ExpectInksContrast(terminal, capabilities.colours, 3, 4, 3, 40);
      for (int row = 2; row < 5; ++row) {
        for (int column = 3; column < 43; ++column) {
          const GridCell& cell = next->at(row, column);
          const testing::Look look = testing::ShownLook(terminal, row + 1, column + 1);
          const bool block = cell.character == kFullBlockCharacter;
          const Rgb colour = kPcColours[block ? cell.attribute & 15 : cell.attribute >> 4 & 7];
          const Rgb background = RgbOf(look.background, capabilities.colours);
          EXPECT_TRUE(background.red == colour.red && background.green == colour.green &&
                      background.blue == colour.blue)
              << "cell " << row << "," << column;
          if (look.glyph != U' ') {
            const Rgb ink = kPcColours[cell.attribute & 15];
            const Rgb shown_ink = RgbOf(look.foreground, capabilities.colours);
            EXPECT_TRUE(shown_ink.red == ink.red && shown_ink.green == ink.green &&
                        shown_ink.blue == ink.blue)
                << "cell " << row << "," << column;
          }
        }
      }
    }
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
  EncodeChange(encoder, nullptr, screen.cells(), Placement{}, out);
  TerminalModel terminal(25, 80, capabilities);
  terminal.Feed(out);
  EXPECT_EQ(terminal.fault(), "");
  for (int column = 1; column <= 5; ++column) EXPECT_EQ(terminal.At(1, column).glyph, U'?');
}

}  // namespace
}  // namespace zendrivo::console
