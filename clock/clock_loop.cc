#include "clock/clock_loop.h"

#include <algorithm>
#include <string>

#include "clock/drawing.h"
#include "clock/glyphs.h"

namespace zendrivo::clock {

namespace {
constexpr char kEscKey[] = "\x1b";
}  // namespace

void RunClock(console::Screen& screen, console::ClockServices& clock, console::KeySource& keyboard,
              console::Display& display) {
  const GlyphTable glyphs = LoadGlyphTable();
  PrepareScreen(screen);

  std::string shown;
  for (;;) {
    const std::string current = clock.ReadTimeString();
    if (current != shown) {
      // A new minute writes the whole picture again, to mend what others
      // wrote over the frame; each second mends the time.
      if (!shown.empty() && current.compare(0, 5, shown, 0, 5) != 0) display.Refresh();
      shown = current;
      DrawTime(screen, glyphs, shown, clock);
      display.SetTimeText(shown);
      display.Present(screen);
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
