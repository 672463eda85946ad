#include "clock/decoration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock/glyphs.h"
#include "fake_clock.h"
#include "picture.h"

namespace zendrivo::clock {
namespace {

using testing::ColourRows;
using testing::FakeTimeSource;
using testing::TextRows;

// The whole picture for 12:34:56 on 7 March 2024.
const std::vector<std::string> kPictureText = {
    "### Zendrivo              Eine Digitaluhr des Zendrivo-Teams, (c) 2026 #########",
    "#                                                                              #",
    "#                                                                              #",
    "#                                                                              #",
    "#                                                                              #",
    "#     ##      #####        ##########       ##        ##########    #####      #",
    "#    ###     #######       #########       ###        ##########   #######     #",
    "#   ####    ##     ##            ##       ####        ##          ##     ##    #",
    "#  ## ##    ##     ##           ##       ## ##        ##         ##            #",
    "#     ##    ##     ##          ##       ##  ##        ########   ##            #",
    "#     ##          ##          ###      ##   ##        #########  ##            #",
    "#     ##         ##             ##    ##    ##                ## ########      #",
    "#     ##        ##               ###  ##    ##                ## #########     #",
    "#     ##        ##     ##          ## ##########  ##          ## ##      ##    #",
    "#     ##       ##      ##          ## ##########  ##          ## ##      ##    #",
    "#     ##      ##           #       ##       ##        ##      ## ##      ##    #",
    "#     ##     ###       ##  ##     ##        ##    ##  ###     ##  ##    ##     #",
    "#  ######## #########  ##   #######         ##    ##   ########    ######      #",
    "#  ######## #########        #####          ##          ######      ####       #",
    "#                                                                              #",
    "#                                                                              #",
    "#                              Datum: 07.03.2024                               #",
    "#                                                                              #",
    "#                                                                              #",
    "#############################Beenden mit Esc-Taste #############################",
};

std::vector<std::string> PictureColours() {
  const std::string inner = "r" + std::string(78, 'b') + "r";
  std::vector<std::string> rows(25, inner);
  rows[0] = "rrr" + std::string(68, 'W') + std::string(9, 'r');
  rows[24] = std::string(29, 'r') + std::string(22, 'W') + std::string(29, 'r');
  return rows;
}

TEST(DecorationTest, WholePictureForAPinnedTime) {
  FakeTimeSource source(2024, 3, 7, 12, 34, 56);
  console::ClockServices clock(source);
  console::Screen screen;
  screen.SetColour(1, 7);
  screen.ClearScreen();
  PaintDecoration(screen);
  EXPECT_EQ(screen.attribute(), console::AttributeFor(15, 4));
  screen.SetColour(1, 7);
  DrawDigitRows(screen, LoadGlyphTable(), clock.ReadTimeString());
  WriteDateLine(screen, clock);

  EXPECT_EQ(TextRows(screen), kPictureText);
  EXPECT_EQ(ColourRows(screen), PictureColours());
  EXPECT_EQ(screen.cursor_row(), 23);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST(DecorationTest, FrameAloneScrollsNothing) {
  console::Screen screen;
  screen.SetColour(1, 7);
  screen.ClearScreen();
  PaintDecoration(screen);
  const auto rows = TextRows(screen);
  EXPECT_EQ(rows[0], kPictureText[0]);
  EXPECT_EQ(rows[24], kPictureText[24]);
  for (std::size_t row = 1; row < 24; ++row) {
    EXPECT_EQ(rows[row], "#" + std::string(78, ' ') + "#") << row + 1;
  }
}

TEST(DecorationTest, DateLineCoversThePreviousOneExactly) {
  FakeTimeSource source(2024, 12, 31, 23, 59, 59);
  console::ClockServices clock(source);
  console::Screen screen;
  screen.SetColour(1, 7);
  screen.ClearScreen();
  WriteDateLine(screen, clock);
  source.Advance(std::chrono::seconds(1));
  WriteDateLine(screen, clock);
  EXPECT_EQ(TextRows(screen)[21],
            std::string(31, ' ') + "Datum: 01.01.2025" + std::string(32, ' '));
  EXPECT_EQ(screen.cursor_row(), 23);
  EXPECT_EQ(screen.cursor_column(), 1);
}

}  // namespace
}  // namespace zendrivo::clock
