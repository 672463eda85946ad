/*
 * Pins the exact bytes AppendFrameBytes appends for small hand-made grids under three sets of
 * terminal capabilities. Each case marks either the drawn cells, for a cleared window, or the
 * cells that differ from an earlier grid. A Frame points to its grid and marks, so both must
 * outlive it.
 */
#include "console/frame_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zendrivo::console {
namespace {

constexpr std::uint8_t kBlueOnGrey = 0x71;

// One row of three cells at row 2, column 3 of a window 10 columns wide:
// an upper-left quarter block, a full block and an 'x'.
Grid Row(char32_t last = U'x') {
  Grid grid(2, 10);
  // Grid indices count from 0 and the terminal's from 1, so cell (1, 2) is reached by the move
  // 2;3H.
  grid.at(1, 2) = Coloured(U'\u2598', kBlueOnGrey);
  grid.at(1, 3) = Coloured(kFullBlockCharacter, kBlueOnGrey);
  grid.at(1, 4) = Coloured(last, kBlueOnGrey);
  return grid;
}

// A frame of `next`, in full on a cleared window when `previous` is null,
// else of the cells that differ.
Frame FormFrame(const Grid* previous, const Grid& next, WriteMarks& marks) {
  marks.Reset(next.rows(), next.columns());
  for (int row = 0; row < next.rows(); ++row) {
    for (int column = 0; column < next.columns(); ++column) {
      const GridCell& cell = next.at(row, column);
      // `plain` is 0 for a drawn cell; the rest of a cleared window needs no bytes.
      if (previous == nullptr ? cell.plain == 0 : !(previous->at(row, column) == cell)) {
        marks.Mark(row, column);
      }
    }
  }
  Frame frame;
  frame.clear = previous == nullptr;
  frame.grid = &next;
  frame.written = &marks;
  return frame;
}

TEST(FrameBytesTest, ExactBytesOfAnotherForm) {
  const Grid row = Row();
  const Grid changed = Row(U'y');
  Grid far(1, 10);
  far.Fill(0, 0, 10, Coloured(U' ', kBlueOnGrey));
  Grid far_changed = far;
  // Cells 1 to 8 stay equal: after the 'a' the cursor stands on column 2, and a move of 8 reaches
  // column 10 for the 'b'.
  far_changed.at(0, 0).character = U'a';
  far_changed.at(0, 9).character = U'b';
  // One for each case, since FormFrame resets the marks it is given and an earlier frame still
  // points to its own.
  std::vector<WriteMarks> marks(5);
  const Capabilities utf8{ColourDepth::kAnsi16, true, true};
  const Capabilities ascii{ColourDepth::kAnsi16, false, true};
  const Capabilities mono{ColourDepth::kNone, true, true};
  const struct {
    const char* what;
    Capabilities capabilities;
    Frame frame;
    std::string bytes;
  } cases[] = {
      {"in full: the window cleared, a block element in UTF-8, a full block as "
       "a space on its colour, here in reverse video, with an ink that contrasts",
       utf8, FormFrame(nullptr, row, marks[0]),
       "\x1b[0m\x1b[2J\x1b[2;3H\x1b[0;34;47m\xe2\x96\x98\x1b[7m \x1b[27mx"},
      {"a block element outside UTF-8", ascii, FormFrame(nullptr, row, marks[1]),
       "\x1b[0m\x1b[2J\x1b[2;3H\x1b[0;34;47m?\x1b[7m \x1b[27mx"},
      {"without colours: a block in reverse video", mono, FormFrame(nullptr, row, marks[2]),
       "\x1b[0m\x1b[2J\x1b[2;3H\x1b[0m\xe2\x96\x98\x1b[7m \x1b[0mx"},
      {"only the cell that changed", utf8, FormFrame(&row, changed, marks[3]),
       "\x1b[2;5H\x1b[0;34;47my"},
      {"a gap on the row jumped over", utf8, FormFrame(&far, far_changed, marks[4]),
       "\x1b[1H\x1b[0;34;47ma\x1b[8Cb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new encoder knows neither pen nor cursor, so even the one-cell change begins with a move
    // and the full colours.
    FrameEncoder encoder(c.capabilities);
    std::string out;
    AppendFrameBytes(c.frame, encoder, out);
    EXPECT_EQ(out, c.bytes);
  }
}

}  // namespace
}  // namespace zendrivo::console
