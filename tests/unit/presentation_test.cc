/*
 * Drives a Presentation with scripted events and checks which cells a frame has the display write,
 * whether it clears the window first, what it blanks and where the cursor ends. The table replays
 * short sequences and looks only at the last frame; its grids differ in one corner cell, so a few
 * expected patterns serve nearly all cases. A second test follows the exit through presenting,
 * drawing, cutting and resizing. The last test plays the display itself, applying random frames to
 * a grid of its own and comparing that with the latest grid presented. Each test places the window
 * before presenting, because a grid is drawn only when it has the window's size.
 */
#include "console/presentation.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace zendrivo::console {
namespace {

// One event the presentation hears, after which the display takes the
// next frame (after a refresh, only at the next event: the display draws
// nothing for it).
struct Step {
  enum Kind { kPresent, kWindow, kRepaint, kCut, kRefresh, kTake } kind = kPresent;
  char corner = 'a';  // kPresent: the grid's top-left cell shows this character
  // kWindow: top, left, rows and columns of the window from now on.
  WindowGeometry window{};
  Mending mending = Mending::kRewrite;  // how the frame after it is taken
};

Step Show(char corner, Mending mending = Mending::kRewrite) {
  return Step{Step::kPresent, corner, {}, mending};
}
Step Window(int top, int left, int rows, int columns) {
  return Step{Step::kWindow, 'a', {top, left, rows, columns}};
}
// These may share the enumerators' names because those are scoped inside Step.
constexpr Step kRepaint{Step::kRepaint};
constexpr Step kCut{Step::kCut};
constexpr Step kRefresh{Step::kRefresh};
// A frame taken with nothing new presented.
constexpr Step kTake{Step::kTake};

// A grid of the window's size: 'x' in blue on grey but for its corner and
// its last cell, which is plain; columns 2-5 of row 2 to be rewritten; the
// exit under it.
Grid GridFor(const WindowGeometry& window, char corner) {
  Grid grid(window.rows, window.columns);
  for (int row = 0; row < window.rows; ++row) grid.Fill(row, 0, window.columns, Coloured(U'x', 0x71));
  // Only the character changes, not the colour, so grids for 'a' and 'b' differ in exactly one
  // cell. The cast keeps a char with its high bit set from turning into a huge character value.
  grid.at(0, 0).character = static_cast<unsigned char>(corner);
  // A plain cell is what a cleared window already shows. It tells a frame that clears, and may
  // skip this cell, from one that has to write it.
  grid.at(window.rows - 1, window.columns - 1) = GridCell{};
  // Row and columns count from 0 and both ends are included: the marks come out as "..####....".
  grid.Rewrite(2, 2, 5);
  // The exit counts from 1, so this is the first column of the last row: {4, 1} in a window of 4
  // rows.
  grid.exit = WindowPosition{window.rows, 1};
  return grid;
}

// Which cells a frame writes, a row of '#' and '.' for each window row.
std::vector<std::string> Written(const Frame& frame) {
  std::vector<std::string> rows;
  for (int row = 0; row < frame.grid->rows(); ++row) {
    std::string text;
    for (int column = 0; column < frame.grid->columns(); ++column) {
      text.push_back(frame.written->marked(row, column) ? '#' : '.');
    }
    rows.push_back(text);
  }
  return rows;
}

// What the last step's frame draws, in a window of 4 x 10 unless a step
// says otherwise.
struct Drawn {
  // The old place as seen from the new window, counted from 1. A window moved from top 0 to top 40
  // has its old first row at 0 - 40 + 1 = -39; one moved from 50 to 48 has it at 3.
  std::optional<Region> blank;
  bool clear = false;
  std::vector<std::string> written;
  WindowPosition exit{4, 1};
};

// After a clear: the last cell is plain and need not be written.
const std::vector<std::string> kEveryShownCell = {"##########", "##########", "##########",
                                                  "#########."};
// After a refresh: nothing was cleared, so the plain cell has to be written as well, whatever the
// window shows there.
const std::vector<std::string> kEveryCell = {"##########", "##########", "##########",
                                             "##########"};
// From 'a' to 'b': the one changed cell, and the cells marked for rewriting though they are the
// same.
const std::vector<std::string> kCornerAndRewrite = {"#.........", "..........", "..####....",
                                                    ".........."};
const std::vector<std::string> kRewrite = {"..........", "..........", "..####....",
                                           ".........."};
// The same change taken with kChangesOnly: the marked cells are left out and stay owed.
const std::vector<std::string> kCorner = {"#.........", "..........", "..........",
                                          ".........."};

struct Case {
  const char* what;
  std::vector<Step> steps;
  std::optional<Drawn> drawn;  // nothing: no frame to draw
};

// Takes a frame after each step but a refresh and returns the last one; those before it matter
// only for what they leave shown or owed. A sequence that ended in a refresh would return the
// frame of the step before.
std::optional<Frame> RunSteps(Presentation& presentation, const std::vector<Step>& steps) {
  presentation.PlaceWindow({0, 0, 4, 10});
  std::optional<Frame> frame;
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::kPresent:
        // The grid is built for the window as it is now, so a Show after a Window step has the new
        // size.
        presentation.Present(GridFor(presentation.window(), step.corner));
        break;
      case Step::kWindow: presentation.PlaceWindow(step.window); break;
      case Step::kRepaint: presentation.Repaint(); break;
      case Step::kCut: presentation.Cut(); break;
      // Leaves the loop's turn without taking a frame, so the refresh is still pending when the
      // next step's frame is taken.
      case Step::kRefresh: presentation.Refresh(); continue;
      case Step::kTake: break;
    }
    frame = presentation.NextFrame(step.mending);
  }
  return frame;
}

TEST(PresentationTest, DrawsWhatBringsTheWindowUpToDate) {
  const Case cases[] = {
      {"nothing presented yet", {Window(0, 0, 30, 100)}, std::nullopt},
      {"the first frame: cleared, every cell but the plain ones",
       {Show('a')},
       Drawn{{}, true, kEveryShownCell}},
      {"then the changes and the rows to rewrite",
       {Show('a'), Show('b')},
       Drawn{{}, false, kCornerAndRewrite}},
      {"the same cells again: the rows to rewrite alone",
       {Show('a'), Show('b'), Show('b')},
       Drawn{{}, false, kRewrite}},
      {"nothing presented since", {Show('a'), kTake}, std::nullopt},
      {"refreshed: every cell, not cleared", {Show('a'), kRefresh, Show('b')},
       Drawn{{}, false, kEveryCell}},
      {"refreshed once",
       {Show('a'), kRefresh, Show('b'), Show('c')},
       Drawn{{}, false, kCornerAndRewrite}},
      {"resized: nothing until a grid of its size comes",
       {Show('a'), Window(0, 0, 5, 10)},
       std::nullopt},
      {"resized: then cleared and in full",
       {Show('a'), Window(0, 0, 5, 10), Show('a')},
       Drawn{{}, true, {"##########", "##########", "##########", "##########", "#########."}, {5, 1}}},
      {"a repaint: in full", {Show('a'), kRepaint}, Drawn{{}, true, kEveryShownCell}},
      {"a frame cut short: in full", {Show('a'), Show('b'), kCut},
       Drawn{{}, true, kEveryShownCell}},
      // The Windows console's view scrolled: what the clock drew at its
      // old place in the buffer is blanked, then drawn in the window.
      {"moved down: the old place blanked",
       {Show('a'), Window(40, 0, 4, 10)},
       Drawn{Region{-39, 1, 4, 10}, true, kEveryShownCell}},
      {"moved up over part of it",
       {Window(50, 0, 4, 10), Show('a'), Window(48, 0, 4, 10)},
       Drawn{Region{3, 1, 4, 10}, true, kEveryShownCell}},
      {"moved across",
       {Show('a'), Window(0, 20, 4, 10)},
       Drawn{Region{1, -19, 4, 10}, true, kEveryShownCell}},
      {"moved and resized: the old window's cells",
       {Show('a'), Window(10, 0, 5, 10), Show('a')},
       Drawn{Region{-9, 1, 4, 10}, true,
             {"##########", "##########", "##########", "##########", "#########."}, {5, 1}}},
      {"moved, then a change: no more blanking",
       {Show('a'), Window(40, 0, 4, 10), Show('b')},
       Drawn{{}, false, kCornerAndRewrite}},
      {"moved, then cut and drawn again in place",
       {Show('a'), Window(40, 0, 4, 10), kCut},
       Drawn{{}, true, kEveryShownCell}},
      {"moved before anything was drawn",
       {Window(40, 0, 4, 10), Show('a')},
       Drawn{{}, true, kEveryShownCell}},
      // An output without room takes the changes alone; what they leave
      // out is owed to the next frame that mends.
      {"the changes only",
       {Show('a'), Show('b', Mending::kChangesOnly)},
       Drawn{{}, false, kCorner}},
      {"nothing changed: no frame", {Show('a'), Show('a', Mending::kChangesOnly)}, std::nullopt},
      {"the rows to rewrite owed",
       {Show('a'), Show('b', Mending::kChangesOnly), kTake},
       Drawn{{}, false, kRewrite}},
      {"a refresh owed",
       {Show('a'), kRefresh, Show('b', Mending::kChangesOnly), kTake},
       Drawn{{}, false, kEveryCell}},
      {"a cut is never left out",
       {Show('a'), Step{Step::kCut, 'a', {}, Mending::kChangesOnly}},
       Drawn{{}, true, kEveryShownCell}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Presentation presentation;
    const std::optional<Frame> frame = RunSteps(presentation, c.steps);
    // Ends the whole test on a mismatch, so that neither optional is read below while empty.
    ASSERT_EQ(frame.has_value(), c.drawn.has_value());
    if (!frame) continue;
    const Drawn& drawn = *c.drawn;
    EXPECT_EQ(frame->blank, drawn.blank);
    EXPECT_EQ(frame->clear, drawn.clear);
    EXPECT_EQ(Written(*frame), drawn.written);
    EXPECT_EQ(frame->exit, drawn.exit);
    // Once the frame is taken, the presentation itself must name the same exit.
    EXPECT_EQ(presentation.Exit(), std::optional<WindowPosition>(drawn.exit));
  }
}

TEST(PresentationTest, TheExitIsKnownOnlyWhileSomethingWholeShows) {
  Presentation presentation;
  EXPECT_EQ(presentation.Exit(), std::nullopt);
  presentation.PlaceWindow({0, 0, 30, 100});
  presentation.Present(GridFor({0, 0, 30, 100}, 'a'));
  EXPECT_EQ(presentation.Exit(), std::nullopt) << "presented, not yet drawn";
  // Taking the frame is what counts as drawing it: from here the exit is known.
  ASSERT_TRUE(presentation.NextFrame());
  EXPECT_EQ(presentation.Exit(), (WindowPosition{30, 1}));
  // A frame cut short leaves the window in an unknown state, so the exit is unknown until the next
  // full frame.
  presentation.Cut();
  EXPECT_EQ(presentation.Exit(), std::nullopt);
  ASSERT_TRUE(presentation.NextFrame());
  // Only the width changes, from 100 to 120, yet the grid presented before no longer fits and no
  // frame can come of it.
  presentation.PlaceWindow({0, 0, 30, 120});
  EXPECT_EQ(presentation.Exit(), std::nullopt) << "resized, not yet drawn";
  EXPECT_FALSE(presentation.NextFrame()) << "no grid of its size yet";
}

// A display executes each frame: the window it ends with equals the latest
// grid, whichever frames were taken, and a frame that mends leaves nothing
// owed.
TEST(PresentationTest, TheFramesAddUpToTheLatestGrid) {
  const WindowGeometry window{0, 0, 6, 30};
  // The seed is fixed, so a failure repeats with the same standard library; another library's
  // distributions may turn the same numbers into other steps.
  std::mt19937 random(11);
  const auto chance = [&](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
  };
  Presentation presentation;
  presentation.PlaceWindow(window);
  // What the display shows; like a cleared window, it starts with plain cells.
  Grid shown(window.rows, window.columns);
  Grid grid = GridFor(window, 'a');
  // Whether a refresh is still owed, by the test's own account.
  bool refreshed = false;
  for (int step = 0; step < 400; ++step) {
    // Up to five cells change in a step. None at all is possible too, which brings frames that
    // have only the marked cells to write, or no frame.
    for (int k = std::uniform_int_distribution<int>(0, 5)(random); k > 0; --k) {
      GridCell& cell = grid.at(std::uniform_int_distribution<int>(0, window.rows - 1)(random),
                               std::uniform_int_distribution<int>(0, window.columns - 1)(random));
      // The plain cell is among the choices so that text shown earlier has to be erased again.
      const GridCell cells[] = {GridCell{}, Coloured(U'y', 0x71), Coloured(kFullBlockCharacter, 0x74)};
      cell = cells[std::uniform_int_distribution<int>(0, 2)(random)];
    }
    presentation.Present(grid);
    if (chance(5)) presentation.Cut();
    if (chance(5)) {
      presentation.Refresh();
      refreshed = true;
    }
    const Mending mending = chance(40) ? Mending::kChangesOnly : Mending::kRewrite;
    const std::optional<Frame> frame = presentation.NextFrame(mending);
    if (frame) {
      // Cells that a clearing frame does not write must be plain already, and the comparison below
      // would show any that are not.
      if (frame->clear) shown.Reset(window.rows, window.columns);
      for (int row = 0; row < window.rows; ++row) {
        for (int column = 0; column < window.columns; ++column) {
          if (frame->written->marked(row, column)) shown.at(row, column) = grid.at(row, column);
        }
      }
      // Frames that clear are left out: a marked cell may have become plain by chance, and after a
      // clear it need not be written.
      if (mending == Mending::kRewrite && !frame->clear) {
        const std::vector<std::string> written = Written(*frame);
        EXPECT_EQ(written[2].substr(2, 4), "####") << "the rows to rewrite, step " << step;
        if (refreshed) {
          EXPECT_EQ(written, std::vector<std::string>(6, std::string(30, '#')));
        }
      }
      // A frame of changes only leaves the refresh owed, unless it cleared the window and so drew
      // everything anyway.
      if (mending == Mending::kRewrite || frame->clear) refreshed = false;
    }
    for (int row = 0; row < window.rows; ++row) {
      for (int column = 0; column < window.columns; ++column) {
        // Compared even when no frame came, since that must mean the window is already up to date.
        ASSERT_EQ(shown.at(row, column), grid.at(row, column))
            << "step " << step << ", cell " << row << "," << column;
      }
    }
  }
}

}  // namespace
}  // namespace zendrivo::console
