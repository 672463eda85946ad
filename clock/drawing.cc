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

ClockFace DrawTime(console::Screen& screen, const GlyphTable& glyphs, std::string_view time,
                   console::ClockServices& clock) {
  ClockFace face;
  face.time = time;
  face.digits = DigitRowTexts(glyphs, time);
  DrawDigitRows(screen, face.digits);
  face.date_line = WriteDateLine(screen, clock);
  return face;
}

}  // namespace zendrivo::clock
