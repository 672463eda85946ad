// The window's grid drawn pass after pass holds what a fresh drawing of
// the last pass would: only the time's parts are drawn again, and of the
// digits only from the first that changed.
#include <gtest/gtest.h>

#include <string>

#include "clock/drawing.h"
#include "clock/glyphs.h"
#include "clock/window_drawing.h"
#include "console/grid.h"
#include "console/screen.h"

namespace zendrivo::clock {
namespace {

TEST(WindowDrawingTest, EachPassLeavesTheGridAsAFreshDrawingWould) {
  const GlyphTable glyphs = LoadGlyphTable();
  // Seconds, tens, a new minute and hour; rows growing and shrinking as
  // the narrow 1 and 2 come and go.
  const char* const times[] = {"12:34:08", "12:34:09", "12:34:10", "12:34:59",
                               "12:35:00", "19:59:59", "20:00:00", "11:11:11",
                               "11:11:12", "21:11:11", "11:11:11"};
  const struct {
    const char* what;
    console::WindowShape window;
    bool fill;
  } cases[] = {
      {"the picture", {25, 80, true}, false},
      {"the picture fitted", {22, 80, false}, false},
      {"half size", {12, 40, true}, false},
      {"filled", {37, 156, true}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    console::Screen screen;
    PrepareScreen(screen);
    WindowDrawing drawing(c.fill);
    console::Grid grid;
    for (const char* time : times) {
      SCOPED_TRACE(time);
      const ClockFace face{time, DigitRowTexts(glyphs, time), "Datum: 07.03.2024"};
      DrawDigitRows(screen, face.digits);
      drawing.Draw(c.window, screen, face, grid);
      WindowDrawing fresh_drawing(c.fill);
      console::Grid fresh;
      fresh_drawing.Draw(c.window, screen, face, fresh);
      EXPECT_EQ(grid, fresh);
    }
  }
}

}  // namespace
}  // namespace zendrivo::clock
