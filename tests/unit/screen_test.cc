/*
 * Exercises the text screen of 25 rows by 80 columns: how colours become cell attributes, where
 * writing leaves the cursor, when rows scroll and which arguments are refused. The screen's calls
 * count rows and columns from 1, while TextRows is indexed from 0, so its entry 24 is row 25.
 * Writing into column 80 leaves the cursor at 81, and several cases turn on what the next call
 * does with that pending wrap.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "picture.h"

namespace zendrivo::console {
namespace {

using testing::TextRows;

Screen ClearedScreen() {
  Screen screen;
  screen.SetColour(1, 7);
  screen.ClearScreen();
  return screen;
}

TEST(ScreenTest, AttributeFollowsThePcFormula) {
  struct Case {
    int foreground, background, attribute;
  };
  // The low four bits hold the foreground, the next three the background, and a foreground from 16
  // up sets bit 7: 17 on 7 gives 0x01 + 0x70 + 0x80 = 0xf1. Bit 3 of the background is dropped, so
  // 0 on 8 gives 0x00.
  for (const Case c : {Case{1, 7, 0x71}, Case{4, 7, 0x74}, Case{15, 4, 0x4f}, Case{17, 7, 0xf1},
                       Case{31, 15, 0xff}, Case{0, 8, 0x00}}) {
    Screen screen;
    screen.SetColour(c.foreground, c.background);
    screen.ClearScreen();
    EXPECT_EQ(screen.at(13, 40).attribute, c.attribute) << c.foreground << " on " << c.background;
  }
}

TEST(ScreenTest, ClearScreenFillsEveryCellAndHomesTheCursor) {
  Screen screen = ClearedScreen();
  screen.MoveCursor(10, 10);
  screen.WriteText("x");
  screen.SetColour(4, 7);
  screen.ClearScreen();
  for (const Cell& cell : screen.cells()) EXPECT_EQ(cell, (Cell{' ', 0x74}));
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST(ScreenTest, WriteIntoColumn80DefersTheWrap) {
  Screen screen = ClearedScreen();
  screen.MoveCursor(3, 79);
  screen.WriteText("ab");
  EXPECT_EQ(screen.cursor_row(), 3);
  EXPECT_EQ(screen.cursor_column(), 81);
  EXPECT_EQ(screen.at(3, 80).character, 'b');
  EXPECT_EQ(screen.at(4, 1).character, ' ');

  screen.WriteText("c");  // the deferred wrap happens now
  EXPECT_EQ(screen.at(4, 1).character, 'c');
  EXPECT_EQ(screen.cursor_row(), 4);
  EXPECT_EQ(screen.cursor_column(), 2);
}

TEST(ScreenTest, MoveCursorEndsTheDeferredWrap) {
  Screen screen = ClearedScreen();
  screen.MoveCursor(5, 80);
  screen.WriteText("a");
  // With one argument only the column changes and the row stays 5. Were the wrap still pending,
  // the next letter would land on row 6.
  screen.MoveCursor(2);
  screen.WriteText("b");
  EXPECT_EQ(screen.at(5, 2).character, 'b');
  EXPECT_EQ(screen.at(6, 1).character, ' ');
}

TEST(ScreenTest, TextTooLongForTheRestOfTheRowStartsOnTheNext) {
  Screen screen = ClearedScreen();
  screen.MoveCursor(2, 78);
  // Only three columns are left from 78, so all four characters move to row 3 and the end of row 2
  // stays blank.
  screen.WriteText("abcd");
  EXPECT_EQ(TextRows(screen)[1].substr(76), "    ");
  EXPECT_EQ(TextRows(screen)[2].substr(0, 5), "abcd ");

  // From column 1 a long text runs on over the row end instead.
  screen.MoveCursor(10, 1);
  screen.WriteText(std::string(82, 'x'));
  EXPECT_EQ(TextRows(screen)[9], std::string(80, 'x'));
  EXPECT_EQ(TextRows(screen)[10].substr(0, 3), "xx ");
}

TEST(ScreenTest, BottomRowFilledToColumn80ScrollsNothing) {
  Screen screen = ClearedScreen();
  screen.MoveCursor(1, 1);
  screen.WriteText("top");
  screen.MoveCursor(25, 1);
  screen.WriteText(std::string(80, static_cast<char>(kFullBlock)));
  const auto rows = TextRows(screen);
  EXPECT_EQ(rows[0].substr(0, 3), "top");
  EXPECT_EQ(rows[24], std::string(80, '#'));
  for (std::size_t row = 1; row < 24; ++row) EXPECT_EQ(rows[row], std::string(80, ' '));

  // One more character scrolls rows 1-24 and lands on row 24, column 1.
  screen.WriteText("z");
  const auto after = TextRows(screen);
  EXPECT_EQ(after[0], std::string(80, ' '));
  EXPECT_EQ(after[23].substr(0, 2), "z ");
  EXPECT_EQ(after[24], std::string(80, '#'));
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.cursor_column(), 2);
}

TEST(ScreenTest, LineEndScrollsRowsOneToTwentyFourOnly) {
  Screen screen = ClearedScreen();
  screen.MoveCursor(2, 1);
  screen.WriteText("second");
  screen.MoveCursor(25, 5);
  screen.WriteText("fixed");
  // A colour other than the cleared screen's lets the attribute check below recognise the row that
  // the scroll brings in.
  screen.SetColour(4, 7);
  screen.MoveCursor(24, 1);
  screen.WriteLine("last");
  const auto rows = TextRows(screen);
  EXPECT_EQ(rows[0].substr(0, 6), "second");
  EXPECT_EQ(rows[22].substr(0, 4), "last");
  EXPECT_EQ(rows[23], std::string(80, ' '));
  EXPECT_EQ(screen.at(24, 1).attribute, AttributeFor(4, 7));  // new row in current colours
  EXPECT_EQ(rows[24].substr(4, 5), "fixed");
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.cursor_column(), 1);

  // Above row 24 a line end only moves the cursor down, without a scroll.
  screen.MoveCursor(10, 1);
  screen.WriteLine("middle");
  EXPECT_EQ(screen.cursor_row(), 11);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST(ScreenTest, EmptyTextDoesNothingEvenInColumn81) {
  Screen screen = ClearedScreen();
  screen.MoveCursor(4, 80);
  screen.WriteText("a");
  // If empty text carried out the pending wrap, the cursor would end up on row 5.
  screen.WriteText("");
  EXPECT_EQ(screen.cursor_row(), 4);
  EXPECT_EQ(screen.cursor_column(), 81);
}

TEST(ScreenTest, RefusesArgumentsOutOfRangeAndChangesNothing) {
  // Each call goes one step past a limit: foreground 0 to 31, background 0 to 15, row 1 to 25,
  // column 1 to 80.
  const std::function<void(Screen&)> refused[] = {
      [](Screen& s) { s.SetColour(32, 7); }, [](Screen& s) { s.SetColour(-1, 7); },
      [](Screen& s) { s.SetColour(1, 16); }, [](Screen& s) { s.SetColour(1, -1); },
      [](Screen& s) { s.MoveCursor(0, 1); }, [](Screen& s) { s.MoveCursor(26, 1); },
      [](Screen& s) { s.MoveCursor(1, 0); }, [](Screen& s) { s.MoveCursor(1, 81); },
      [](Screen& s) { s.MoveCursor(0); },    [](Screen& s) { s.MoveCursor(81); },
  };
  for (const auto& call : refused) {
    Screen screen = ClearedScreen();
    // Starting away from the home position exposes a half-done move: if (1, 81) stored its row
    // before refusing the column, the row would read 1 instead of 7.
    screen.MoveCursor(7, 9);
    const Screen before = screen;
    try {
      call(screen);
      ADD_FAILURE() << "call accepted";
    } catch (const RefusedCall& error) {
      EXPECT_STREQ(error.what(), "Unzulässiger Funktionsaufruf");
    }
    EXPECT_EQ(screen.cells(), before.cells());
    EXPECT_EQ(screen.attribute(), before.attribute());
    EXPECT_EQ(screen.cursor_row(), 7);
    EXPECT_EQ(screen.cursor_column(), 9);
  }
}

}  // namespace
}  // namespace zendrivo::console
