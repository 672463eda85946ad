// The drawing steps of the clock: what start-up puts on the screen, and
// what a pass draws when the time string has changed. The loop runs them in
// turn; the README's picture is drawn by them too.
#pragma once

#include <string>
#include <string_view>

#include "clock/glyphs.h"
#include "console/clock_services.h"
#include "console/screen.h"

namespace zendrivo::clock {

// What a pass drew, as the forms other than the picture draw it again.
struct ClockFace {
  std::string time;       // "hh:mm:ss"
  DigitRows digits;       // its rows in the glyphs
  std::string date_line;  // "Datum: dd.mm.yyyy"
};

// The whole screen light grey (1 on 7), then the frame, the title banner and
// the exit hint; leaves the colours at 1 on 7 for what the passes write.
void PrepareScreen(console::Screen& screen);

// The fourteen digit rows for `time`, "hh:mm:ss", then the date line from
// one reading of the date; leaves the cursor at row 23, column 1. Returns
// what it drew.
ClockFace DrawTime(console::Screen& screen, const GlyphTable& glyphs, std::string_view time,
                   console::ClockServices& clock);
// The same into `face`, in the room its rows have: the clock draws every
// second.
void DrawTime(console::Screen& screen, const GlyphTable& glyphs, std::string_view time,
              console::ClockServices& clock, ClockFace& face);

}  // namespace zendrivo::clock
