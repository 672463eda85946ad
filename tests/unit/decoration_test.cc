/*
 * Draws the frame and the date line on screens in memory and compares the resulting rows with the
 * expected text and colours, a fake time source setting the date.
 */
#include "clock/decoration.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_clock.h"
#include "picture.h"

namespace zendrivo::clock {
namespace {

using testing::ClockPicture;
using testing::ColourRows;
using testing::FakeTimeSource;
using testing::TextRows;

TEST(DecorationTest, FrameAloneScrollsNothing) {
  console::Screen screen;
  screen.SetColour(1, 7);
  screen.ClearScreen();
  PaintDecoration(screen);
  EXPECT_EQ(screen.attribute(), console::AttributeFor(15, 4));
  const auto rows = TextRows(screen);
  // The time and date given here do not matter, as just the top and bottom rows are compared.
  const testing::Picture picture = ClockPicture("00:00:00", "01.01.2024");
  // A scroll after the last cell would move both edges up a row.
  EXPECT_EQ(rows[0], picture.text[0]);
  EXPECT_EQ(rows[24], picture.text[24]);
  for (std::size_t row = 1; row < 24; ++row) {
    EXPECT_EQ(rows[row], "#" + std::string(78, ' ') + "#") << row + 1;
  }
  const auto colours = ColourRows(screen);
  EXPECT_EQ(colours[0], picture.colours[0]);
  EXPECT_EQ(colours[24], picture.colours[24]);
}

TEST(DecorationTest, DateLineCoversThePreviousOneExactly) {
  FakeTimeSource source(2024, 12, 31, 23, 59, 59);
  console::ClockServices clock(source);
  console::Screen screen;
  screen.SetColour(1, 7);
  screen.ClearScreen();
  WriteDateLine(screen, clock);
  // One second turns 31.12.2024 into 01.01.2025: day, month and year all change, so a leftover
  // digit would show.
  source.Advance(std::chrono::seconds(1));
  WriteDateLine(screen, clock);
  EXPECT_EQ(TextRows(screen)[21],
            std::string(31, ' ') + "Datum: 01.01.2025" + std::string(32, ' '));
  EXPECT_EQ(screen.cursor_row(), 23);
  EXPECT_EQ(screen.cursor_column(), 1);
}

}  // namespace
}  // namespace zendrivo::clock
