// The whole picture, characters and colours, at pinned times: the digit
// widths, the hour 24 and the change of the date at midnight.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

// The picture for 12:34:56 on 7 March 2024, drawn by hand.
const std::vector<std::string> kHandDrawn = {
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

// Needs no terminal session: it checks ClockPicture itself against a drawing made independently.
// The parameterized tests below take their expected pictures from ClockPicture, so a mistake in it
// would otherwise become the expectation there.
TEST(ExpectedPictureTest, AgreesWithAHandDrawnPicture) {
  const Picture picture = ClockPicture("12:34:56", "07.03.2024");
  EXPECT_EQ(picture.text, kHandDrawn);
  // The comparison above covers only the characters, so the colour rows get their own width check:
  // one letter for each of the 80 columns.
  for (const std::string& row : picture.colours) EXPECT_EQ(row.size(), 80u);
  // Blank cells carry a colour too: the three '#' at the left of the top row are r, and the space
  // in column 4 is already W.
  EXPECT_EQ(picture.colours[0].substr(0, 4), "rrrW");
  // Index 12 is the thirteenth row, which cuts through the digits. Strokes and gaps alike are b
  // between the two edge cells: 1 + 78 + 1 = 80.
  EXPECT_EQ(picture.colours[12], "r" + std::string(78, 'b') + "r");
}

// Both are display text handed to ClockPicture as they stand, so a time may be 24:00:00. The date
// is given with each time because it changes only at 00:00:00, not at 24:00:00.
struct Shown {
  const char* time;
  const char* date;
};

struct PictureCase {
  // Becomes the last part of the test's name, so it must be unique in the suite and hold only
  // characters that GoogleTest accepts there.
  const char* name;
  // The fake clock's start, 0.4 s before the first time shown turns up.
  const char* start;
  // In the order the clock reaches them. 24:00:00 and 00:00:00 name the same midnight but are two
  // entries, as each has its own picture.
  std::vector<Shown> shown;  // one after the other
};

// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of PictureCase.
// Without it, failures would show the parameter as raw bytes.
void PrintTo(const PictureCase& param, std::ostream* out) { *out << param.name; }

class PictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureTest, ShowsEachPictureInTurn) {
  TerminalSession session(ClockAt(GetParam().start));
  for (const Shown& shown : GetParam().shown) {
    // A missed picture ends the test here, and the message names the entry that failed.
    ASSERT_TRUE(WaitsForPicture(session, ClockPicture(shown.time, shown.date)))
        << shown.time << " on " << shown.date;
  }
  // No key or signal was sent, so a clock that drew the last picture and then exited must fail.
  EXPECT_TRUE(session.Running());
}

// LeapDay, traced: from 23:59:59.6 the clock reaches midnight after 0.4 s, shows 24:00:00 still
// under 28.02.2024, then 00:00:00 under 29.02.2024 rather than 01.03.2024.
INSTANTIATE_TEST_SUITE_P(
    PinnedTimes, PictureTest,
    ::testing::Values(
        PictureCase{"Ordinary", "2024-03-07 12:34:55.6", {{"12:34:56", "07.03.2024"}}},
        // The hour tens narrows from 10 to 8 columns: columns 77-78 blank.
        PictureCase{"TenOClock",
                    "2024-03-07 09:59:58.6",
                    {{"09:59:59", "07.03.2024"}, {"10:00:00", "07.03.2024"}}},
        // ... and widens from 8 to 9.
        PictureCase{"EightPm",
                    "2024-03-07 19:59:58.6",
                    {{"19:59:59", "07.03.2024"}, {"20:00:00", "07.03.2024"}}},
        // The narrowest picture, 63 columns.
        PictureCase{"AllOnes", "2024-03-07 11:11:10.6", {{"11:11:11", "07.03.2024"}}},
        // 24:00:00 under the old date, then 00:00:00 under the new one,
        // with a new year.
        PictureCase{"NewYear",
                    "2024-12-31 23:59:58.6",
                    {{"23:59:59", "31.12.2024"},
                     {"24:00:00", "31.12.2024"},
                     {"00:00:00", "01.01.2025"},
                     {"00:00:01", "01.01.2025"}}},
        PictureCase{"LeapDay",
                    "2024-02-28 23:59:59.6",
                    {{"24:00:00", "28.02.2024"}, {"00:00:00", "29.02.2024"}}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace zendrivo::e2e
