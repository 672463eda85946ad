#include "clock/clock_loop.h"

#include <algorithm>
#include <string>

#include "clock/drawing.h"
#include "clock/glyphs.h"
#include "clock/window_drawing.h"
#include "console/grid.h"

namespace zendrivo::clock {

namespace {
constexpr char kEscKey[] = "\x1b";
}  // namespace

void RunClock(console::Screen& screen, console::ClockServices& clock, console::KeySource& keyboard,
              console::Display& display, bool fill) {
  const GlyphTable glyphs = LoadGlyphTable();
  PrepareScreen(screen);

  WindowDrawing drawing(fill);
  console::Grid grid;
  console::WindowShape drawn_for;
  ClockFace face;
  for (;;) {
    const std::string current = clock.ReadTimeString();
    const console::WindowShape window = display.Window();
    if (current != face.time || window != drawn_for) {
      if (current != face.time) {
        // A new minute writes the whole window again, to mend what others
        // wrote over the frame; each second mends the time.
        if (!face.time.empty() && current.compare(0, 5, face.time, 0, 5) != 0) display.Refresh();
        DrawTime(screen, glyphs, current, clock, face);
      }
      drawing.Draw(window, screen, face, grid);
      drawn_for = window;
      display.Present(grid);
    }
    const std::string key = keyboard.PollKey();
    if (key == kEscKey || keyboard.Ended()) return;
    if (!key.empty()) {
      // More keys may be waiting: do not wait, but take the signals that
      // came, or endless input would hold them off for ever.
      display.Wait(std::chrono::nanoseconds(0));
      continue;
    }

    auto timeout = clock.UntilTimeStringChanges();
    if (const auto key_bound = keyboard.UntilKeyMayBeReady()) {
      timeout = std::min(timeout, *key_bound);
    }
    if (timeout.count() > 0) display.Wait(timeout);
  }
}

}  // namespace zendrivo::clock
