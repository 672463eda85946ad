#include "clock/drawing.h"

#include <gtest/gtest.h>

#include "fake_clock.h"
#include "picture.h"

namespace zendrivo::clock {
namespace {

TEST(DrawingTest, StartUpAndAPassDrawTheWholePicture) {
  testing::FakeTimeSource source(2024, 3, 7, 12, 34, 56);
  console::ClockServices clock(source);
  console::Screen screen;
  PrepareScreen(screen);
  EXPECT_EQ(screen.attribute(), console::AttributeFor(1, 7));
  DrawTime(screen, LoadGlyphTable(), clock.ReadTimeString(), clock);

  const testing::Picture picture = testing::ClockPicture("12:34:56", "07.03.2024");
  EXPECT_EQ(testing::TextRows(screen), picture.text);
  EXPECT_EQ(testing::ColourRows(screen), picture.colours);
  EXPECT_EQ(screen.cursor_row(), 23);
  EXPECT_EQ(screen.cursor_column(), 1);
}

}  // namespace
}  // namespace zendrivo::clock
