#include "console/frame_encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock/decoration.h"
#include "clock/glyphs.h"
#include "fake_clock.h"

namespace zendrivo::console {
namespace {

// Just enough of a terminal to replay what the encoder sends: cursor
// positioning (CUP, CUF), SGR colours and printable characters, with
// autowrap off. Anything else fails the test.
class MiniTerminal {
 public:
  struct Shown {
    char character = ' ';
    int foreground = -1;  // ANSI SGR numbers, -1 unset
    int background = -1;
    friend bool operator==(const Shown&, const Shown&) = default;
  };

  MiniTerminal(int rows, int columns)
      : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

  void Feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c != '\x1b') {
        ASSERT_TRUE(c >= 0x20 && c <= 0x7e) << "control byte " << int(c);
        At(row_, column_) = Shown{c, foreground_, background_};
        if (column_ < columns_) ++column_;
        continue;
      }
      ASSERT_EQ(bytes.at(i + 1), '[');
      std::size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
      ASSERT_LT(end, bytes.size());
      std::vector<int> numbers;
      std::string number;
      for (std::size_t k = i + 2; k <= end; ++k) {
        if (bytes[k] >= '0' && bytes[k] <= '9') {
          number.push_back(bytes[k]);
        } else {
          numbers.push_back(number.empty() ? -1 : std::stoi(number));
          number.clear();
        }
      }
      Apply(bytes[end], numbers);
      i = end;
    }
  }

  Shown& At(int row, int column) {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
  }

 private:
  void Apply(char final, const std::vector<int>& numbers) {
    const auto arg = [&](std::size_t k) {
      return k < numbers.size() && numbers[k] > 0 ? numbers[k] : 1;
    };
    switch (final) {
      case 'H':
        row_ = arg(0);
        column_ = arg(1);
        break;
      case 'C':
        column_ = std::min(columns_, column_ + arg(0));
        break;
      case 'm':
        for (const int n : numbers) {
          if (n <= 0) foreground_ = background_ = -1;
          else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) foreground_ = n;
          else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) background_ = n;
          else ADD_FAILURE() << "SGR " << n;
        }
        break;
      default:
        ADD_FAILURE() << "sequence " << final;
    }
    ASSERT_GE(row_, 1);
    ASSERT_LE(row_, rows_);
  }

  int rows_;
  int columns_;
  std::vector<Shown> cells_;
  int row_ = 1;
  int column_ = 1;
  int foreground_ = -1;
  int background_ = -1;
};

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

void ExpectShows(MiniTerminal& terminal, const Screen& screen, const Placement& placement) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell cell = screen.at(row, column);
      const auto shown = terminal.At(placement.top + row, placement.left + column);
      const bool block = cell.character == kFullBlock;
      EXPECT_EQ(shown.character, block ? ' ' : static_cast<char>(cell.character))
          << row << "," << column;
      // PC blue (1) is ANSI 4, red (4) ANSI 1, light grey 7, bright white 97.
      const int pc_background = block ? cell.attribute & 0x0f : (cell.attribute >> 4) & 7;
      const int ansi = ((pc_background & 1) << 2) | (pc_background & 2) | ((pc_background & 4) >> 2);
      EXPECT_EQ(shown.background, (pc_background & 8 ? 100 : 40) + ansi) << row << "," << column;
    }
  }
}

TEST(FrameEncoderTest, FirstFrameSetsEveryCellAndEveryColour) {
  const Screen screen = Clock(12, 34, 56);
  FrameEncoder encoder;
  std::string out;
  encoder.Encode(nullptr, screen.cells(), Placement{}, out);
  EXPECT_EQ(out.rfind("\x1b[1H\x1b[0;", 0), 0u) << "starts at home with a full reset of colours";
  MiniTerminal terminal(25, 80);
  terminal.Feed(out);
  ExpectShows(terminal, screen, Placement{});
  EXPECT_EQ(terminal.At(1, 4).foreground, 97);  // banner text in bright white
  EXPECT_EQ(terminal.At(1, 4).background, 41);  // on red
  EXPECT_EQ(terminal.At(22, 32).foreground, 34);  // date line in blue
}

TEST(FrameEncoderTest, SecondToSecondChangeSendsOnlyTheChangedCells) {
  const Screen before = Clock(12, 34, 56);
  const Screen after = Clock(12, 34, 57);
  FrameEncoder encoder;
  std::string full;
  const Placement centred{7, 20, 120};
  encoder.Encode(nullptr, before.cells(), centred, full);
  std::string change;
  encoder.Encode(&before.cells(), after.cells(), centred, change);

  MiniTerminal terminal(40, 120);
  terminal.Feed(full);
  terminal.Feed(change);
  ExpectShows(terminal, after, centred);

  int changed = 0;
  for (std::size_t i = 0; i < before.cells().size(); ++i) {
    changed += before.cells()[i] == after.cells()[i] ? 0 : 1;
  }
  EXPECT_GT(changed, 0);
  // Background switches and a few moves per row on top of one byte a cell.
  EXPECT_LT(change.size(), static_cast<std::size_t>(changed) * 7);
  EXPECT_EQ(change.find("\x1b[0"), std::string::npos) << "no needless colour reset";
}

TEST(FrameEncoderTest, ExactBytesForASmallChange) {
  Screen before;
  before.SetColour(1, 7);
  before.ClearScreen();
  Screen after = before;
  after.MoveCursor(3, 10);
  after.WriteText("ab");
  after.MoveCursor(13);
  after.WriteText("c");  // one unchanged cell between: rewritten, not jumped
  after.MoveCursor(30);
  after.WriteText(std::string(1, static_cast<char>(kFullBlock)));
  after.MoveCursor(4, 1);
  after.SetColour(4, 7);
  after.WriteText("x");

  FrameEncoder encoder;
  std::string first;
  encoder.Encode(nullptr, before.cells(), Placement{}, first);
  std::string out;
  encoder.Encode(&before.cells(), after.cells(), Placement{}, out);
  EXPECT_EQ(out,
            "\x1b[3;10Hab c"    // from where the full frame ended: an absolute move
            "\x1b[16C\x1b[44m "  // a block: a space on blue
            "\x1b[4H\x1b[31;47mx");
}

TEST(FrameEncoderTest, ControlBytesInTheBufferNeverReachTheTerminal) {
  Screen screen;
  screen.SetColour(1, 7);
  screen.ClearScreen();
  screen.WriteText(std::string("\x1b\x07\n\x9b\x7f", 5));
  FrameEncoder encoder;
  std::string out;
  encoder.Encode(nullptr, screen.cells(), Placement{}, out);
  MiniTerminal terminal(25, 80);
  terminal.Feed(out);
  for (int column = 1; column <= 5; ++column) EXPECT_EQ(terminal.At(1, column).character, '?');
}

}  // namespace
}  // namespace zendrivo::console
