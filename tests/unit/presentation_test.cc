#include "console/presentation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "clock_picture.h"
#include "picture.h"

namespace zendrivo::console {
namespace {

// One event the presentation hears, after which the display takes the
// next frame (after a refresh, only at the next event: the display draws
// nothing for it).
struct Step {
  enum Kind { kPresent, kWindow, kRepaint, kCut, kRefresh } kind = kPresent;
  char cells = 'a';  // kPresent: every cell shows this character
  WindowGeometry window{};
};

Step Show(char cells) { return Step{Step::kPresent, cells, {}}; }
Step Window(int top, int left, int rows, int columns) {
  return Step{Step::kWindow, 'a', {top, left, rows, columns}};
}
constexpr Step kRepaint{Step::kRepaint, 'a', {}};
constexpr Step kCut{Step::kCut, 'a', {}};
constexpr Step kRefresh{Step::kRefresh, 'a', {}};

Cells Filled(char character) {
  Cells cells{};
  for (Cell& cell : cells) cell.character = static_cast<unsigned char>(character);
  return cells;
}

// What the last step's frame draws.
struct Drawn {
  std::optional<Region> blank;
  bool clear = false;
  char previous = 0;  // the picture's cells before, 0: written in full (see IsBasis)
  char next = 0;      // the picture's cells, 0: no picture
  int top = 0;        // the window row of picture row 1
  WindowPosition exit;
};

struct Case {
  const char* what;
  std::vector<Step> steps;
  std::optional<Drawn> drawn;  // nothing: no frame to draw
};

bool InRedrawnArea(std::size_t index) {
  const int row = static_cast<int>(index) / kColumns + 1;
  const int column = static_cast<int>(index) % kColumns + 1;
  for (const PictureArea& area : kRedrawnAreas) {
    if (row >= area.top && row <= area.bottom && column >= area.left && column <= area.right) {
      return true;
    }
  }
  return false;
}

// Whether a frame's `previous` is the window's `shown` cells but for the
// digit rows and the date line, which a redraw writes again: there every
// cell differs from `next`.
::testing::AssertionResult IsBasis(const Cells& previous, const Cells& shown, const Cells& next) {
  int redrawn = 0;
  for (std::size_t k = 0; k < previous.size(); ++k) {
    if (InRedrawnArea(k)) {
      ++redrawn;
      if (previous[k] == next[k]) return ::testing::AssertionFailure() << "cell " << k << " kept";
    } else if (previous[k] != shown[k]) {
      return ::testing::AssertionFailure() << "cell " << k << " not as shown";
    }
  }
  if (redrawn != 14 * 75 + 17) return ::testing::AssertionFailure() << redrawn << " redrawn";
  return ::testing::AssertionSuccess();
}

std::optional<Frame> RunSteps(Presentation& presentation, const std::vector<Step>& steps) {
  std::optional<Frame> frame;
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::kPresent: presentation.Present(Filled(step.cells)); break;
      case Step::kWindow: presentation.PlaceWindow(step.window); break;
      case Step::kRepaint: presentation.Repaint(); break;
      case Step::kCut: presentation.Cut(); break;
      case Step::kRefresh: presentation.Refresh(); continue;
    }
    frame = presentation.NextFrame();
  }
  return frame;
}

TEST(PresentationTest, DrawsWhatBringsTheWindowUpToDate) {
  const Case cases[] = {
      {"nothing presented yet", {Window(0, 0, 30, 100)}, std::nullopt},
      {"the first frame in full", {Show('a')}, Drawn{{}, true, 0, 'a', 1, {23, 1}}},
      {"then only the changes", {Show('a'), Show('b')}, Drawn{{}, false, 'a', 'b', 1, {23, 1}}},
      {"the same cells again: the time written again",
       {Show('a'), Show('b'), Show('b')},
       Drawn{{}, false, 'b', 'b', 1, {23, 1}}},
      {"nothing presented since", {Show('a'), Window(0, 0, 25, 80)}, std::nullopt},
      {"refreshed: every cell, not cleared",
       {Show('a'), kRefresh, Show('b')},
       Drawn{{}, false, 0, 'b', 1, {23, 1}}},
      {"refreshed once",
       {Show('a'), kRefresh, Show('b'), Show('c')},
       Drawn{{}, false, 'b', 'c', 1, {23, 1}}},
      {"resized: in full at its new place",
       {Show('a'), Window(0, 0, 30, 100)},
       Drawn{{}, true, 0, 'a', 3, {25, 11}}},
      {"lower: in full, spacer rows left out",
       {Show('a'), Window(0, 0, 22, 80)},
       Drawn{{}, true, 0, 'a', 1, {20, 1}}},
      {"a repaint: in full", {Show('a'), kRepaint}, Drawn{{}, true, 0, 'a', 1, {23, 1}}},
      {"a frame cut short: in full",
       {Show('a'), Show('b'), kCut},
       Drawn{{}, true, 0, 'b', 1, {23, 1}}},
      // The Windows console's view scrolled: the picture left at its old
      // place in the buffer is blanked, then drawn in the window.
      {"moved down: the old place blanked",
       {Show('a'), Window(40, 0, 25, 80)},
       Drawn{Region{-39, 1, 25, 80}, true, 0, 'a', 1, {23, 1}}},
      {"moved up over part of it",
       {Window(50, 0, 30, 100), Show('a'), Window(45, 0, 30, 100)},
       Drawn{Region{8, 11, 25, 80}, true, 0, 'a', 3, {25, 11}}},
      {"moved across",
       {Window(0, 0, 25, 80), Show('a'), Window(0, 20, 25, 80)},
       Drawn{Region{1, -19, 25, 80}, true, 0, 'a', 1, {23, 1}}},
      {"moved and resized: the old picture's rows",
       {Window(0, 0, 22, 80), Show('a'), Window(10, 0, 30, 100)},
       Drawn{Region{-9, 1, 22, 80}, true, 0, 'a', 3, {25, 11}}},
      {"moved, then a change: no more blanking",
       {Show('a'), Window(40, 0, 25, 80), Show('b')},
       Drawn{{}, false, 'a', 'b', 1, {23, 1}}},
      {"moved, then cut and drawn again in place",
       {Show('a'), Window(40, 0, 25, 80), kCut},
       Drawn{{}, true, 0, 'a', 1, {23, 1}}},
      {"moved before anything was drawn",
       {Window(40, 0, 25, 80), Show('a')},
       Drawn{{}, true, 0, 'a', 1, {23, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Presentation presentation;
    const std::optional<Frame> frame = RunSteps(presentation, c.steps);
    ASSERT_EQ(frame.has_value(), c.drawn.has_value());
    if (!frame) continue;
    const Drawn& drawn = *c.drawn;
    EXPECT_EQ(frame->blank, drawn.blank);
    EXPECT_EQ(frame->clear, drawn.clear);
    if (drawn.previous == 0) {
      EXPECT_EQ(frame->previous, nullptr);
    } else {
      ASSERT_NE(frame->previous, nullptr);
      ASSERT_NE(frame->next, nullptr);
      EXPECT_TRUE(IsBasis(*frame->previous, Filled(drawn.previous), *frame->next));
    }
    if (drawn.next == 0) {
      EXPECT_EQ(frame->next, nullptr);
    } else {
      ASSERT_NE(frame->next, nullptr);
      EXPECT_EQ(*frame->next, Filled(drawn.next));
      EXPECT_EQ(frame->placement.rows.front(), drawn.top);
    }
    EXPECT_EQ(frame->exit, drawn.exit);
    EXPECT_EQ(presentation.Exit(), std::optional<WindowPosition>(drawn.exit));
  }
}

TEST(PresentationTest, TheExitIsKnownOnlyWhileSomethingWholeShows) {
  Presentation presentation;
  EXPECT_EQ(presentation.Exit(), std::nullopt);
  presentation.PlaceWindow({0, 0, 30, 100});
  presentation.Present(Filled('a'));
  EXPECT_EQ(presentation.Exit(), std::nullopt) << "presented, not yet drawn";
  ASSERT_TRUE(presentation.NextFrame());
  EXPECT_EQ(presentation.Exit(), (WindowPosition{25, 11}));
  presentation.Cut();
  EXPECT_EQ(presentation.Exit(), std::nullopt);
  ASSERT_TRUE(presentation.NextFrame());
  presentation.PlaceWindow({0, 0, 30, 120});
  EXPECT_EQ(presentation.Exit(), std::nullopt) << "resized, not yet drawn";
}

// A display executes each frame: the window it ends with equals the one
// drawn from nothing.
TEST(PresentationTest, TheChangesOfManyFramesAddUpToTheLatestCells) {
  Presentation presentation;
  Cells window{};
  for (int second = 0; second < 50; ++second) {
    Cells cells = Filled('a');
    cells[static_cast<std::size_t>(second * 37 % kRows * kColumns)].character =
        static_cast<unsigned char>('0' + second % 10);
    presentation.Present(cells);
    if (second % 7 == 3) presentation.Cut();
    const std::optional<Frame> frame = presentation.NextFrame();
    if (!frame) continue;
    ASSERT_NE(frame->next, nullptr);
    if (frame->previous == nullptr) {
      window = *frame->next;
    } else {
      ASSERT_TRUE(IsBasis(*frame->previous, window, *frame->next));
      for (std::size_t k = 0; k < window.size(); ++k) {
        if ((*frame->next)[k] != (*frame->previous)[k]) window[k] = (*frame->next)[k];
      }
    }
    ASSERT_EQ(window, cells) << "second " << second;
  }
}

// The other forms, for a display that draws them: each drawn in full on a
// cleared window when the form or the window changes, then only the
// changes.
// Over a link that cannot carry the rows to rewrite, a frame carries only
// the cells that changed; the rows stay owed until a frame rewrites them,
// and what is a change (a repaint) is drawn all the same.
TEST(PresentationTest, ChangesOnlyLeavesTheRowsToRewriteOwed) {
  Presentation presentation;
  presentation.Present(Filled('a'));
  ASSERT_TRUE(presentation.NextFrame());
  presentation.Present(Filled('a'));
  presentation.Refresh();
  EXPECT_FALSE(presentation.NextFrame(Mending::kChangesOnly)) << "nothing changed";
  Cells changed = Filled('a');
  changed[7 * kColumns + 10].character = 'b';
  presentation.Present(changed);
  std::optional<Frame> frame = presentation.NextFrame(Mending::kChangesOnly);
  ASSERT_TRUE(frame && frame->previous);
  EXPECT_EQ(*frame->previous, Filled('a')) << "only the changed cell differs";
  // Owed: the rows and the refresh go out with the next frame to rewrite,
  // though nothing new was presented.
  frame = presentation.NextFrame(Mending::kRewrite);
  ASSERT_TRUE(frame && frame->next);
  EXPECT_EQ(frame->previous, nullptr) << "the refresh writes every cell";
  EXPECT_FALSE(presentation.NextFrame(Mending::kRewrite)) << "paid";
  presentation.Repaint();
  frame = presentation.NextFrame(Mending::kChangesOnly);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->clear) << "a repaint is a change";
}

TEST(PresentationTest, OtherFormsAreDrawnLikeThePicture) {
  const Cells first = testing::ScreenOf(testing::ClockPicture("12:34:56", "07.03.2024")).cells();
  const Cells second = testing::ScreenOf(testing::ClockPicture("12:34:57", "07.03.2024")).cells();
  Presentation presentation;
  presentation.SetFormOptions({true, false});
  presentation.PlaceWindow({0, 0, 12, 50});
  presentation.SetTimeText("12:34:56");
  presentation.Present(first);
  std::optional<Frame> frame = presentation.NextFrame();
  ASSERT_TRUE(frame && frame->form);
  EXPECT_TRUE(frame->clear);
  EXPECT_EQ(frame->form_previous, nullptr);
  EXPECT_EQ(frame->next, nullptr);
  EXPECT_EQ(frame->exit, (WindowPosition{11, 6}));
  EXPECT_EQ(presentation.Exit(), frame->exit);
  const FormCells half = *frame->form;

  presentation.Present(first);
  EXPECT_FALSE(presentation.NextFrame()) << "nothing changed";
  presentation.SetTimeText("12:34:57");
  presentation.Present(second);
  frame = presentation.NextFrame();
  ASSERT_TRUE(frame && frame->form && frame->form_previous);
  EXPECT_FALSE(frame->clear);
  EXPECT_EQ(*frame->form_previous, half);
  EXPECT_NE(*frame->form, half);

  presentation.PlaceWindow({0, 0, 4, 20});
  frame = presentation.NextFrame();
  ASSERT_TRUE(frame && frame->form);
  EXPECT_TRUE(frame->clear) << "a new form on a cleared window";
  EXPECT_EQ(frame->form_previous, nullptr);
  EXPECT_EQ(frame->form->at(0, 4).character, U'1') << "the time as text";

  presentation.PlaceWindow({0, 0, 67, 240});
  frame = presentation.NextFrame();
  ASSERT_TRUE(frame && frame->next);
  EXPECT_TRUE(frame->clear);
  EXPECT_EQ(frame->form, nullptr) << "the picture, centred";
  presentation.SetFormOptions({true, true});
  frame = presentation.NextFrame();
  ASSERT_TRUE(frame && frame->form);
  EXPECT_TRUE(frame->clear);
  EXPECT_EQ(presentation.form(), (PictureForm{FormKind::kScaled, 3}));
}

}  // namespace
}  // namespace zendrivo::console
