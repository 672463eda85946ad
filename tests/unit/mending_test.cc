// What another program writes over the clock, in every form: the next
// second mends the rows that show the time, the next minute the whole
// window, as a fresh start would draw it. The clock's own path from the
// screen to the bytes, replayed into a model of the terminal.
#include <gtest/gtest.h>

#include <string>

#include "clock/drawing.h"
#include "clock/glyphs.h"
#include "clock/window_drawing.h"
#include "console/clock_services.h"
#include "console/frame_bytes.h"
#include "console/frame_encoder.h"
#include "console/presentation.h"
#include "fake_clock.h"
#include "terminal_model.h"

namespace zendrivo::clock {
namespace {

using console::Capabilities;
using console::ColourDepth;
using console::Grid;
using console::WindowShape;
using testing::TerminalModel;

// The clock from the screen to the terminal, a pass at a time.
class Clock {
 public:
  Clock(const WindowShape& window, bool fill, const Capabilities& capabilities, int second)
      : source_(2024, 3, 7, 12, 34, second),
        services_(source_),
        window_(window),
        drawing_(fill),
        encoder_(capabilities),
        terminal_(window.rows, window.columns, capabilities) {
    PrepareScreen(screen_);
    presentation_.PlaceWindow({0, 0, window.rows, window.columns});
  }

  // The next pass that draws: a second on, and at a new minute the whole
  // window asked for again.
  void Pass() {
    const std::string time = services_.ReadTimeString();
    if (!shown_.empty() && time.compare(0, 5, shown_, 0, 5) != 0) presentation_.Refresh();
    shown_ = time;
    const ClockFace face = DrawTime(screen_, glyphs_, time, services_);
    drawing_.Draw(window_, screen_, face, grid_);
    presentation_.Present(grid_);
    std::string out;
    if (const auto frame = presentation_.NextFrame()) {
      console::AppendFrameBytes(*frame, encoder_, out);
      encoder_.Park(frame->exit.row, frame->exit.column, out);
    }
    terminal_.Feed(out);
    source_.Advance(std::chrono::seconds(1));
  }

  TerminalModel& terminal() { return terminal_; }
  const Grid& grid() const { return grid_; }

 private:
  testing::FakeTimeSource source_;
  console::ClockServices services_;
  WindowShape window_;
  GlyphTable glyphs_ = LoadGlyphTable();
  console::Screen screen_;
  WindowDrawing drawing_;
  Grid grid_;
  console::Presentation presentation_;
  console::FrameEncoder encoder_;
  TerminalModel terminal_;
  std::string shown_;
};

// Where the window differs from `grid` within its spans to rewrite.
std::string TimeDifferences(const TerminalModel& terminal, const Grid& grid) {
  std::string out;
  for (const console::RowSpan& span : grid.rewrites()) {
    for (int column = span.first; column <= span.last; ++column) {
      const testing::Look expected =
          testing::ExpectedLook(grid.at(span.row, column), terminal.capabilities());
      testing::Look shown = testing::ShownLook(terminal, span.row + 1, column + 1);
      if (expected.glyph == U' ') shown.foreground = expected.foreground;
      if (!(shown == expected)) {
        out += "cell " + std::to_string(span.row + 1) + "," + std::to_string(column + 1) + "\n";
      }
    }
  }
  return out;
}

TEST(MendingTest, EveryFormIsMendedAtTheNextSecondAndWholeAtTheNextMinute) {
  const Capabilities utf8{ColourDepth::kPalette256, true};
  const Capabilities ascii{ColourDepth::kAnsi16, false};
  const struct {
    const char* what;
    WindowShape window;
    bool fill;
    Capabilities capabilities;
  } cases[] = {
      {"the picture", {25, 80, true}, false, utf8},
      {"the picture centred", {30, 100, true}, false, utf8},
      {"the picture fitted", {22, 80, true}, false, ascii},
      {"half size", {12, 40, true}, false, utf8},
      {"the time as text", {6, 30, false}, false, ascii},
      {"filled", {37, 156, true}, true, utf8},
      {"blank", {3, 5, true}, false, utf8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // 12:34:58, then 12:34:59 and the new minute.
    Clock clock(c.window, c.fill, c.capabilities, 58);
    clock.Pass();
    TerminalModel& terminal = clock.terminal();
    ASSERT_EQ(testing::Differences(terminal, clock.grid()), "");

    // Text over every row, then the window scrolled by a few lines.
    std::string scribble;
    for (int row = 1; row <= c.window.rows; ++row) {
      scribble += "\x1b[0m\x1b[" + std::to_string(row) + "H";
      scribble += std::string(static_cast<std::size_t>(c.window.columns), 'x');
    }
    terminal.Feed(scribble);
    terminal.Scroll(2);

    clock.Pass();
    EXPECT_EQ(terminal.fault(), "");
    EXPECT_EQ(TimeDifferences(terminal, clock.grid()), "") << "the time mended at the next second";

    clock.Pass();
    EXPECT_EQ(terminal.fault(), "");
    EXPECT_EQ(testing::Differences(terminal, clock.grid()), "") << "all of it at the next minute";
    Clock fresh(c.window, c.fill, c.capabilities, 60);
    fresh.Pass();
    EXPECT_EQ(clock.grid(), fresh.grid()) << "as a fresh start draws it";
  }
}

}  // namespace
}  // namespace zendrivo::clock
