/*
 * Composes the start-up picture and the redraw of a changed time from the decoration and glyph
 * routines; the clear must precede the frame, which it would wipe out.
 */
#include "clock/drawing.h"

#include "clock/colours.h"
#include "clock/decoration.h"

namespace zendrivo::clock {

void PrepareScreen(console::Screen& screen) {
  screen.SetColour(kBlue, kLightGrey);
  screen.ClearScreen();
  PaintDecoration(screen);
  screen.SetColour(kBlue, kLightGrey);
}

void DrawTime(console::Screen& screen, const GlyphTable& glyphs, std::string_view time,
              console::ClockServices& clock) {
  DrawDigitRows(screen, glyphs, time);
  WriteDateLine(screen, clock);
}

}  // namespace zendrivo::clock
