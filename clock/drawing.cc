/*
 * Puts the steps of glyphs and decoration in order: the ground and frame once, then digits and
 * date for each new time, keeping what was drawn in a ClockFace.
 */
#include "clock/drawing.h"

#include "clock/colours.h"
#include "clock/decoration.h"

namespace zendrivo::clock {

void PrepareScreen(console::Screen& screen) {
  screen.SetColour(kBlue, kLightGrey);
  screen.ClearScreen();
  PaintDecoration(screen);
  // PaintDecoration leaves the banner's colours set, and DrawTime sets none of its own.
  screen.SetColour(kBlue, kLightGrey);
}

ClockFace DrawTime(console::Screen& screen, const GlyphTable& glyphs, std::string_view time,
                   console::ClockServices& clock) {
  ClockFace face;
  DrawTime(screen, glyphs, time, clock, face);
  return face;
}

void DrawTime(console::Screen& screen, const GlyphTable& glyphs, std::string_view time,
              console::ClockServices& clock, ClockFace& face) {
  // Throws on a malformed time before the face or the screen is touched.
  DigitRowTexts(glyphs, time, face.digits);
  face.time = time;
  DrawDigitRows(screen, face.digits);
  face.date_line = WriteDateLine(screen, clock);
}

}  // namespace zendrivo::clock
