#include "clock/drawing.h"

#include <gtest/gtest.h>

#include "clock/layout.h"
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
  const ClockFace face = DrawTime(screen, LoadGlyphTable(), clock.ReadTimeString(), clock);
  EXPECT_EQ(face.time, "12:34:56");
  EXPECT_EQ(face.date_line, "Datum: 07.03.2024");

  const testing::Picture picture = testing::ClockPicture("12:34:56", "07.03.2024");
  EXPECT_EQ(testing::TextRows(screen), picture.text);
  EXPECT_EQ(testing::ColourRows(screen), picture.colours);
  EXPECT_EQ(screen.cursor_row(), 23);
  EXPECT_EQ(screen.cursor_column(), 1);
}

// The window's grid takes the digit rows and the date line again at every
// pass, the rest only when drawn whole: a pass must draw nothing else.
TEST(DrawingTest, APassDrawsOnlyWhereEveryRedrawWrites) {
  testing::FakeTimeSource source(2024, 3, 7, 12, 34, 56);
  console::ClockServices clock(source);
  console::Screen screen;
  PrepareScreen(screen);
  const console::Screen prepared = screen;
  // Every cell a pass could draw differs from the start-up's field.
  screen.SetColour(0, 0);
  DrawTime(screen, LoadGlyphTable(), "18:08:08", clock);
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const bool digits = row >= kDigitTopRow && row < kDigitTopRow + kDigitAreaRows &&
                          column >= kDigitLeftColumn &&
                          column < kDigitLeftColumn + kDigitAreaColumns;
      const bool date =
          row == kDateRow && column >= kDateColumn && column < kDateColumn + kDateLineLength;
      const bool redrawn = digits || date;
      if (!redrawn) {
        EXPECT_EQ(screen.at(row, column), prepared.at(row, column)) << row << "," << column;
      }
    }
  }
}

}  // namespace
}  // namespace zendrivo::clock
