// Windows of other sizes than 80 x 25: the picture centred in a larger one,
// fitted into one of 20 to 24 rows, the digits at half size or the time as
// text in a smaller one, the digits scaled to a large one with --fill, and
// resizes between them while the clock runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

// A picture shows from half a second before its second, so a start at 55.6 makes 12:34:56 the
// first picture and leaves it up for about 0.9 seconds. The tests that wait for exactly that
// picture depend on this fraction.
constexpr char kStart[] = "2024-03-07 12:34:55.6";

// Whatever second is on the screen while a test runs.
const std::vector<Picture>& SomePicture() {
  // Built on the first call and shared by every test after it. The list ends at 12:34:59, so a
  // test that starts at kStart and compares against it has to make its last match before the clock
  // shows 12:35:00, about 3.9 seconds of clock time after the start.
  static const std::vector<Picture> pictures = {
      ClockPicture("12:34:56", "07.03.2024"), ClockPicture("12:34:57", "07.03.2024"),
      ClockPicture("12:34:58", "07.03.2024"), ClockPicture("12:34:59", "07.03.2024")};
  return pictures;
}

// Strips spaces only, at both ends: "  12:34 " has its first other character at 2 and its last at
// 6, which gives a length of 5.
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  // An all-blank row has to leave here, because substr with npos as its start would throw.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Builds by hand the same three-part string that Appearance gives for a screen, so that the two
// can be compared with ==. The headings, their order and the newline after each row must stay
// identical to that format, or every half-size comparison fails.
std::string Layers(const std::vector<std::string>& characters, const std::vector<std::string>& ink,
                   const std::vector<std::string>& paint) {
  std::string out = "characters:\n";
  for (const std::string& row : characters) out += row + "\n";
  out += "ink:\n";
  for (const std::string& row : ink) out += row + "\n";
  out += "paint:\n";
  for (const std::string& row : paint) out += row + "\n";
  return out;
}

// The block element a user sees for the four picture cells one cell of the
// half-size digits stands for: upper left, upper right, lower left, lower
// right, '#' a block.
const std::map<std::string, std::string> kQuarterBlocks = {
    {"#...", "\u2598"}, {".#..", "\u259d"}, {"##..", "\u2580"}, {"..#.", "\u2596"},
    {"#.#.", "\u258c"}, {".##.", "\u259e"}, {"###.", "\u259b"}, {"...#", "\u2597"},
    {"#..#", "\u259a"}, {".#.#", "\u2590"}, {"##.#", "\u259c"}, {"..##", "\u2584"},
    {"#.##", "\u2599"}, {".###", "\u259f"},
};

// How the digit area of `picture` (rows 6-19, columns 4-79) looks at half
// size: 38 x 7 cells, blue blocks on light grey; a cell wholly a block is
// painted blue.
std::string HalfSizeAppearance(const Picture& picture) {
  std::vector<std::string> characters;
  std::vector<std::string> ink;
  std::vector<std::string> paint;
  // Steps through the picture two rows at a time, from 0: 5, 7, ... 17 gives 7 rows, and the lower
  // half of the last one is index 18, the picture's row 19.
  for (std::size_t row = 5; row < 19; row += 2) {
    std::string characters_row;
    std::string ink_row;
    std::string paint_row;
    // Columns 3, 5, ... 77 give 38 cells. The last cell also reads column 78, one more than
    // ScaledAppearance takes, because halving needs an even width of 76.
    for (std::size_t column = 3; column < 79; column += 2) {
      const auto quarter = [&](std::size_t r, std::size_t c) {
        return picture.text[r][c] == '#' ? '#' : '.';
      };
      // The order of the four characters is the key order of kQuarterBlocks: the upper pair first,
      // then the lower pair. A change in one needs the same change in the other.
      const std::string quarters = {quarter(row, column), quarter(row, column + 1),
                                    quarter(row + 1, column), quarter(row + 1, column + 1)};
      const bool block = quarters == "####";
      const bool blank = quarters.find('#') == std::string::npos;
      // The map has no entry for "####" or "....", and at() would throw on them, so both are drawn
      // as a space here and told apart by their paint alone. For example "##.." becomes the upper
      // half block with ink B on paint g, while "####" becomes a space with paint B.
      characters_row += block || blank ? " " : kQuarterBlocks.at(quarters);
      // A space has no visible ink, which the appearance format writes as '.'.
      ink_row.push_back(block || blank ? '.' : 'B');
      paint_row.push_back(block ? 'B' : 'g');
    }
    characters.push_back(characters_row);
    ink.push_back(ink_row);
    paint.push_back(paint_row);
  }
  return Layers(characters, ink, paint);
}

// How the digit area of `picture` looks scaled by `scale`.
std::string ScaledAppearance(const Picture& picture, int scale) {
  // Enlarges each picture cell to `scale` x `scale` cells. The source is 14 rows by 75 columns, so
  // a scale of 3 gives 42 rows of 225 cells, the area that the --fill test cuts out of the screen.
  Picture scaled;
  for (std::size_t row = 5; row < 19; ++row) {
    std::string text;
    std::string colours;
    for (std::size_t column = 3; column < 78; ++column) {
      text.append(static_cast<std::size_t>(scale), picture.text[row][column]);
      colours.append(static_cast<std::size_t>(scale), picture.colours[row][column]);
    }
    // The widened row is added `scale` times, text and colours together, so that both layers keep
    // the same number of rows.
    for (int k = 0; k < scale; ++k) {
      scaled.text.push_back(text);
      scaled.colours.push_back(colours);
    }
  }
  return Appearance(scaled);
}

struct Position {
  int row;
  int column;
};

// Where a window of `columns` x `rows` shows the clock at half size: the
// form's rectangle, the digits' top-left corner (offsets), the date line's
// start and the cursor at the end (from 1).
struct HalfSizeWindow {
  int columns;
  int rows;
  // Top and left count from 0, followed by the number of rows and columns. In the 50 x 12 window,
  // {0, 5, 12, 40} leaves (50 - 40) / 2 = 5 blank columns on each side.
  WindowArea form;
  int digits_top;
  int digits_left;
  Position date;
  // The cursor ends on the row below the form, or on the window's last row where the form reaches
  // the bottom: 3 + 12 + 1 = 16 in the window of 19 rows, but 12 in the one of 12 rows.
  Position exit;
};

// A window of 20 to 24 rows: how many of the picture's blank spacer rows
// it keeps above the digits (of 4), between digits and date (of 2) and
// under the date (of 2), and the window row the cursor ends on.
struct LowWindow {
  // The banner, 14 digit rows, the date line and the hint always stay, 17 rows in all, so `rows`
  // must equal 17 + upper + middle + lower. For 22 rows that is 17 + 1 + 2 + 2.
  int rows;
  int columns;
  int upper;
  int middle;
  int lower;
  // Counted from 1, the row right under the date: 17 + upper + middle, so 17 + 3 + 2 = 22 in a
  // window of 24 rows.
  int exit_row;
};

// Googletest finds this overload by argument-dependent lookup and uses it to name the window in
// failure messages.
void PrintTo(const LowWindow& window, std::ostream* out) {
  *out << window.columns << " x " << window.rows;
}

// Spacer rows go in a fixed order as the window gets lower: first those above the digits, down to
// one, then one between digits and date, then one under the date. The 100-column entry checks that
// the shortened picture is also centred sideways. ResizesThroughEveryHeightKeepACorrectPicture
// takes the 22-row entry by its index 2, so the order of the entries matters.
const LowWindow kLowWindows[] = {
    {24, 80, 3, 2, 2, 22}, {23, 80, 2, 2, 2, 21}, {22, 80, 1, 2, 2, 20},
    {21, 80, 1, 1, 2, 19}, {20, 80, 1, 1, 1, 19}, {22, 100, 1, 2, 2, 20},
};

// What the window shows of `picture`: the whole of it, fewer spacer rows.
std::string FittedAppearance(const Picture& picture, const LowWindow& window) {
  Picture fitted;
  // `first` is a picture row counted from 1. Text and colours are copied side by side, since both
  // layers must describe the same rows.
  const auto keep = [&](int first, int count) {
    for (int row = first; row < first + count; ++row) {
      fitted.text.push_back(picture.text[static_cast<std::size_t>(row - 1)]);
      fitted.colours.push_back(picture.colours[static_cast<std::size_t>(row - 1)]);
    }
  };
  keep(1, 1);  // the banner
  keep(2, window.upper);
  keep(6, 14);  // the digits
  keep(20, window.middle);
  keep(22, 1);  // the date line
  keep(23, window.lower);
  keep(25, 1);  // the hint
  return Appearance(fitted);
}

// Whether the window shows one of `pictures` fitted into it.
bool ShowsFitted(const ScreenState& screen, const std::vector<Picture>& pictures,
                 const LowWindow& window) {
  // Cuts out the window's full height and the 80 columns in its middle, from column 10 on in a
  // window of 100. While the screen still has another height than `window`, the strings differ in
  // their number of rows and cannot match, so a wait goes on until the resize has been drawn.
  const std::string seen =
      Appearance(screen, 0, (screen.columns - kPictureColumns) / 2, screen.rows, kPictureColumns);
  return std::any_of(pictures.begin(), pictures.end(), [&](const Picture& picture) {
    return seen == FittedAppearance(picture, window);
  });
}

class LowWindowTest : public ::testing::TestWithParam<LowWindow> {};

// Waits for the first second alone, then accepts any of the four at the end, because the clock
// runs on until it has handled Esc.
TEST_P(LowWindowTest, ShowsTheWholePictureAndEndsUnderTheDate) {
  const LowWindow& window = GetParam();
  TerminalSession session(ClockAt(kStart, window.columns, window.rows));
  const std::vector<Picture> first = {ClockPicture("12:34:56", "07.03.2024")};
  ASSERT_TRUE(session.WaitFor(
      [&](const ScreenState& screen) { return ShowsFitted(screen, first, window); }, kDeadline))
      << Appearance(session.Screen(), 0, 0, window.rows, window.columns);
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  EXPECT_TRUE(Restored(session));
  // Taken again after the exit, so that the cursor is where the clock left it and not where it was
  // while drawing.
  const ScreenState screen = session.Screen();
  EXPECT_EQ(screen.cursor.row, window.exit_row);
  // Column 1 in a window of 80 columns and column 11 in one of 100: the cursor ends at the
  // picture's left edge, not at the window's.
  EXPECT_EQ(screen.cursor.column, (window.columns - kPictureColumns) / 2 + 1);
  EXPECT_TRUE(ShowsFitted(screen, SomePicture(), window)) << "the last picture stays";
}

// The size is written as "80x24" because a test name must be unique and may not hold the spaces
// that PrintTo writes.
INSTANTIATE_TEST_SUITE_P(Heights, LowWindowTest, ::testing::ValuesIn(kLowWindows),
                         [](const auto& param_info) {
                           return std::to_string(param_info.param.columns) + "x" +
                                  std::to_string(param_info.param.rows);
                         });

void PrintTo(const HalfSizeWindow& window, std::ostream* out) {
  *out << window.columns << " x " << window.rows;
}

// The form stands centred: with a blank column a side from 40 columns, a
// blank row between digits and date from 9 rows, the hint under the date
// from 10, and a blank row above and below from 12.
const HalfSizeWindow kHalfSizeWindows[] = {
    {50, 12, {0, 5, 12, 40}, 1, 6, {10, 17}, {12, 6}},
    {79, 19, {3, 19, 12, 40}, 4, 20, {13, 31}, {16, 20}},
    {38, 8, {0, 0, 8, 38}, 0, 0, {8, 11}, {8, 1}},
};

class HalfSizeTest : public ::testing::TestWithParam<HalfSizeWindow> {};

TEST_P(HalfSizeTest, SmallWindowInAUtf8LocaleShowsTheDigitsAtHalfSize) {
  const HalfSizeWindow& window = GetParam();
  // The clock stands still, so a single expected string is enough and the checks after the wait
  // still see the same digits.
  SessionOptions options = ClockStoppedAt(kStoppedTime);
  options.columns = window.columns;
  options.rows = window.rows;
  // Half-size digits are made of block elements, which need a UTF-8 character set; under LC_ALL=C
  // a window of 79 x 24 shows the time as text instead.
  SetVariable(options, "LC_ALL=C.UTF-8");
  TerminalSession session(options);
  const std::string wanted = HalfSizeAppearance(StoppedPicture());
  const auto digits = [&](const ScreenState& screen) {
    return Appearance(screen, window.digits_top, window.digits_left, 7, 38);
  };
  ASSERT_TRUE(session.WaitFor(
      [&](const ScreenState& screen) {
        // Digits and date must be right in one and the same screen, so a frame that is only partly
        // drawn does not end the wait.
        return digits(screen) == wanted &&
               screen.RowText(window.date.row)
                       .substr(static_cast<std::size_t>(window.date.column - 1), 17) ==
                   "Datum: 07.03.2024";
      },
      kDeadline))
      << digits(session.Screen()) << "want:\n"
      << wanted;
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  EXPECT_TRUE(Restored(session));
  const ScreenState screen = session.Screen();
  EXPECT_EQ(screen.cursor.row, window.exit.row);
  EXPECT_EQ(screen.cursor.column, window.exit.column);
  EXPECT_TRUE(BlankOutside(screen, window.form));
  const std::string ground =
      Appearance(screen, window.date.row - 1, window.form.left, 1, window.form.columns);
  // The paint layer comes last in the string, so everything after its seven-character heading is
  // the row's paint.
  EXPECT_EQ(ground.substr(ground.find("paint:\n") + 7),
            std::string(static_cast<std::size_t>(window.form.columns), 'g') + "\n")
      << "the date line's row is light grey across the form";
  // A form of fewer than 10 rows has no hint. In the 38 x 8 window the date is already on the last
  // row, and there is no row under it to read.
  if (window.form.rows >= 10) {
    EXPECT_EQ(Trimmed(screen.RowText(window.date.row + 1)), "Beenden mit Esc-Taste")
        << "the hint under the date";
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, HalfSizeTest, ::testing::ValuesIn(kHalfSizeWindows),
                         [](const auto& param_info) {
                           return std::to_string(param_info.param.columns) + "x" +
                                  std::to_string(param_info.param.rows);
                         });

// The lines a window shows, each with where it starts; every other cell is
// blank.
struct Line {
  // Row and column count from 1, whereas the offsets passed to Appearance count from 0.
  int row;
  int column;
  std::string text;
  // Lets whole lists be compared with ==, so that a wrong position, a wrong text and a surplus
  // line all fail alike.
  friend bool operator==(const Line&, const Line&) = default;
};

void PrintTo(const Line& line, std::ostream* out) {
  *out << line.row << ":" << line.column << " \"" << line.text << '"';
}

// Blank rows are skipped and the rest come from top to bottom, so an exact match with an expected
// list also shows that no other row holds text.
std::vector<Line> LinesOf(const ScreenState& screen) {
  std::vector<Line> lines;
  for (int row = 1; row <= screen.rows; ++row) {
    const std::string text = screen.RowText(row);
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    lines.push_back(Line{row, static_cast<int>(first) + 1, Trimmed(text)});
  }
  return lines;
}

TEST(WindowTest, TheTimeAsTextWhereTheDigitsDoNotFit) {
  const struct {
    const char* what;
    int columns;
    int rows;
    // A whole "NAME=value" setting, passed to SetVariable as it is.
    const char* locale;
    // In screen order: the checks below take the first entry as the time and the last as the line
    // the cursor ends under. The time is centred over the date line, not over the window: with 60
    // columns the date starts at (60 - 17) / 2 + 1 = 22 and the time at 22 + (17 - 8) / 2 = 26.
    // The hint is 21 characters long and so is missing at 20 columns.
    std::vector<Line> lines;
  } cases[] = {
      {"not UTF-8",
       79,
       24,
       "LC_ALL=C",
       {{11, 36, "12:34:56"}, {12, 32, "Datum: 07.03.2024"}, {13, 30, "Beenden mit Esc-Taste"}}},
      {"too few rows for half size",
       60,
       7,
       "LC_ALL=C.UTF-8",
       {{3, 26, "12:34:56"}, {4, 22, "Datum: 07.03.2024"}, {5, 20, "Beenden mit Esc-Taste"}}},
      {"too few columns for half size",
       30,
       10,
       "LC_ALL=C.UTF-8",
       {{4, 11, "12:34:56"}, {5, 7, "Datum: 07.03.2024"}, {6, 5, "Beenden mit Esc-Taste"}}},
      {"no room for the hint",
       20,
       3,
       "LC_ALL=C",
       {{1, 6, "12:34:56"}, {2, 2, "Datum: 07.03.2024"}}},
      {"the date alone fits", 12, 2, "LC_ALL=C", {{1, 3, "12:34:56"}, {2, 2, "07.03.2024"}}},
      {"no row for the date", 8, 1, "LC_ALL=C.UTF-8", {{1, 1, "12:34:56"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SessionOptions options = ClockStoppedAt(kStoppedTime);
    options.columns = c.columns;
    options.rows = c.rows;
    SetVariable(options, c.locale);
    TerminalSession session(options);
    EXPECT_TRUE(session.WaitFor(
        [&](const ScreenState& screen) { return LinesOf(screen) == c.lines; }, kDeadline))
        << ::testing::PrintToString(LinesOf(session.Screen()));
    const ScreenState screen = session.Screen();
    const Line& time = c.lines.front();
    // Two cells of the time are enough to check its colours; the offsets count from 0, hence the
    // subtractions.
    EXPECT_EQ(Appearance(screen, time.row - 1, time.column - 1, 1, 2),
              "characters:\n12\nink:\nBB\npaint:\ngg\n")
        << "blue on light grey";
    session.Send("\x1b");
    EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
    EXPECT_TRUE(Restored(session));
    // One row below the last line, kept within the window: row 14 in the window of 24 rows, but
    // row 1 in the one that has a single row.
    EXPECT_EQ(session.Screen().cursor.row, std::min(c.rows, c.lines.back().row + 1));
  }
}

TEST(WindowTest, NarrowerThanTheTimeShowsNothing) {
  TerminalSession session(ClockStoppedAt(kStoppedTime));
  // The picture has to be there first. Otherwise the blank screen awaited below could be one that
  // the clock has not drawn on yet.
  ASSERT_TRUE(WaitsForPicture(session, StoppedPicture()));
  // The time takes 8 columns, so 7 is the widest window that cannot hold it.
  session.Resize(7, 3);
  EXPECT_TRUE(session.WaitFor(
      [](const ScreenState& screen) {
        // An area of no rows and no columns makes every cell of the screen count as outside, so
        // the whole window must be blank.
        return BlankOutside(screen, WindowArea{0, 0, 0, 0});
      },
      kDeadline));
  session.Resize(80, 25);
  EXPECT_TRUE(WaitsForPicture(session, StoppedPicture()));
}

// Whether the window shows one of `pictures` at half size where `window`
// puts it, and nothing outside the form.
bool ShowsHalfSize(const ScreenState& screen, const std::vector<Picture>& pictures,
                   const HalfSizeWindow& window) {
  // Reads only the digits' corner and the form from `window`; the date and cursor positions may be
  // left empty by callers that do not check them.
  const std::string seen = Appearance(screen, window.digits_top, window.digits_left, 7, 38);
  return BlankOutside(screen, window.form) &&
         std::any_of(pictures.begin(), pictures.end(),
                     [&](const Picture& picture) { return seen == HalfSizeAppearance(picture); });
}

TEST(WindowTest, ResizesThroughEveryHeightKeepACorrectPicture) {
  SessionOptions options = ClockAt(kStart);
  SetVariable(options, "LC_ALL=C.UTF-8");
  TerminalSession session(options);
  ASSERT_TRUE(WaitsForPicture(session, ClockPicture("12:34:56", "07.03.2024")));
  for (const LowWindow& window : kLowWindows) {
    // The 100-column entry is left out, as this test changes the height alone.
    if (window.columns != 80) continue;
    session.Resize(80, window.rows);
    EXPECT_TRUE(session.WaitFor(
        [&](const ScreenState& screen) { return ShowsFitted(screen, SomePicture(), window); },
        kDeadline))
        << window.rows << " rows:\n"
        << Appearance(session.Screen(), 0, 0, window.rows, 80);
  }
  session.Resize(80, 19);
  // The form of 40 x 12 is centred in 80 x 19: (19 - 12) / 2 = 3 rows and (80 - 40) / 2 = 20
  // columns before it, with the digits one further in each way. Date and exit stay empty because
  // ShowsHalfSize does not look at them.
  const HalfSizeWindow half{80, 19, {3, 20, 12, 40}, 4, 21, {}, {}};
  EXPECT_TRUE(session.WaitFor(
      [&](const ScreenState& screen) { return ShowsHalfSize(screen, SomePicture(), half); },
      kDeadline));
  // From half size straight back to the fitted picture, the opposite way to the step before; entry
  // 2 is the window of 80 x 22.
  session.Resize(80, 22);
  EXPECT_TRUE(session.WaitFor(
      [&](const ScreenState& screen) { return ShowsFitted(screen, SomePicture(), kLowWindows[2]); },
      kDeadline));
  session.Resize(80, 25);
  EXPECT_TRUE(WaitsForPicture(session, SomePicture()));
  EXPECT_TRUE(session.Running());
}

TEST(WindowTest, LargerWindowShowsThePictureCentred) {
  TerminalSession session(ClockAt(kStart, 120, 40));
  ASSERT_TRUE(WaitsForPicture(session, ClockPicture("12:34:56", "07.03.2024")));
  const ScreenState screen = session.Screen();
  // Offsets from 0: (40 - 25) / 2 = 7 blank rows above and (120 - 80) / 2 = 20 blank columns on
  // the left.
  EXPECT_EQ(PictureTop(screen), 7);
  EXPECT_EQ(PictureLeft(screen), 20);
  EXPECT_TRUE(BlankAroundPicture(screen));
}

TEST(WindowTest, ResizesBetweenFormsLeaveNothingOfTheOther) {
  SessionOptions options = ClockStoppedAt(kStoppedTime);
  SetVariable(options, "LC_ALL=C.UTF-8");
  TerminalSession session(options);
  ASSERT_TRUE(WaitsForPicture(session, StoppedPicture()));
  const std::vector<Picture> picture = {StoppedPicture()};
  const HalfSizeWindow& half = kHalfSizeWindows[0];
  // Each of the three conditions also rejects leftovers: the half-size and picture checks need
  // blank surroundings, and the text check needs the list of lines to match exactly. That is how a
  // form not fully erased would show up.
  const auto shows_half = [&](const ScreenState& screen) {
    return ShowsHalfSize(screen, picture, half);
  };
  const auto shows_text = [](const ScreenState& screen) {
    return LinesOf(screen) == std::vector<Line>{{2, 6, "12:34:56"}, {3, 2, "Datum: 07.03.2024"}};
  };
  const auto shows_picture = [](const ScreenState& screen) {
    return PictureAppearance(screen) == Appearance(StoppedPicture()) && BlankAroundPicture(screen);
  };
  session.Resize(half.columns, half.rows);
  EXPECT_TRUE(session.WaitFor(shows_half, kDeadline)) << "half size after the picture";
  session.Resize(20, 4);
  EXPECT_TRUE(session.WaitFor(shows_text, kDeadline))
      << ::testing::PrintToString(LinesOf(session.Screen()));
  // The --fill test fills a window of this same size; without the option the picture must keep its
  // normal size and stand in the middle.
  session.Resize(240, 67);
  EXPECT_TRUE(session.WaitFor(shows_picture, kDeadline)) << "the picture after the text";
  session.Resize(half.columns, half.rows);
  EXPECT_TRUE(session.WaitFor(shows_half, kDeadline)) << "half size after the picture";
  session.Resize(20, 4);
  EXPECT_TRUE(session.WaitFor(shows_text, kDeadline)) << "the text after half size";
  session.Resize(half.columns, half.rows);
  EXPECT_TRUE(session.WaitFor(shows_half, kDeadline)) << "half size after the text";
  session.Resize(100, 30);
  EXPECT_TRUE(session.WaitFor(shows_picture, kDeadline)) << "the picture after half size";
  EXPECT_TRUE(session.Running());
}

TEST(WindowTest, FillDrawsTheDigitsScaledToALargeWindow) {
  SessionOptions options = ClockStoppedAt(kStoppedTime);
  options.arguments = {"--fill"};
  options.columns = 240;
  options.rows = 67;
  TerminalSession session(options);
  // Thrice the size: 225 x 42 cells, centred with the date under them.
  const std::string wanted = ScaledAppearance(StoppedPicture(), 3);
  // The digits start at column (240 - 225) / 2 = 7. Digits, six spacer rows and the date take 42 +
  // 6 + 1 = 49 of the 65 rows inside the frame, which leaves 8 above them, so the digits' top
  // offset is 1 + 8 = 9.
  const auto digits = [](const ScreenState& screen) { return Appearance(screen, 9, 7, 42, 225); };
  const auto filled = [&](const ScreenState& screen) { return digits(screen) == wanted; };
  ASSERT_TRUE(session.WaitFor(filled, kDeadline)) << digits(session.Screen());
  // Too small to fill: the picture as without the option, nothing of the
  // scaled digits left; then filled again.
  session.Resize(150, 40);
  // At 150 columns even digits of twice the size, 2 x 75 cells, would leave no room for the frame.
  EXPECT_TRUE(session.WaitFor(
      [](const ScreenState& screen) {
        return PictureAppearance(screen) == Appearance(StoppedPicture()) &&
               BlankAroundPicture(screen);
      },
      kDeadline));
  session.Resize(240, 67);
  ASSERT_TRUE(session.WaitFor(filled, kDeadline));
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  EXPECT_TRUE(Restored(session));
  const ScreenState screen = session.Screen();
  // The banner is 68 cells wide and starts at (240 - 68) / 2 = 86; the hint with its trailing
  // space is 22 wide and starts at (240 - 22) / 2 = 109.
  EXPECT_EQ(screen.RowText(1).substr(86, 68),
            " Zendrivo              Eine Digitaluhr des Zendrivo-Teams, (c) 2026 ");
  EXPECT_EQ(screen.RowText(67).substr(109, 22), "Beenden mit Esc-Taste ");
  EXPECT_EQ(Trimmed(screen.RowText(58)), "Datum: 07.03.2024");
  EXPECT_EQ(screen.RowText(58).find("Datum"), 111u);
  // The frame along the window's edge, the banner and the hint on it.
  const std::string top = Appearance(screen, 0, 0, 1, 240);
  // Frame, banner and frame again: the three parts add up to 240 cells, all with the same paint.
  EXPECT_EQ(top.substr(top.find("paint:\n") + 7),
            std::string(86, 'R') + std::string(68, 'R') + std::string(86, 'R') + "\n");
  // The first and last rows inside the frame, and one that crosses the digits.
  for (const int row : {2, 30, 66}) {
    const std::string edge = Appearance(screen, row - 1, 0, 1, 240);
    EXPECT_EQ(edge.substr(edge.find("paint:\n") + 7, 2), "Rg") << "row " << row;
    // The paint layer ends the string, so its last three characters are the row's last two cells
    // and the newline.
    EXPECT_EQ(edge.substr(edge.size() - 3), "gR\n") << "row " << row;
  }
  EXPECT_EQ(screen.cursor.row, 59) << "under the date";
  EXPECT_EQ(screen.cursor.column, 1);
}

TEST(WindowTest, ResizeToLargerAndBackKeepsACorrectPicture) {
  TerminalSession session(ClockAt(kStart));
  ASSERT_TRUE(WaitsForPicture(session, ClockPicture("12:34:56", "07.03.2024")));
  session.Resize(100, 30);
  ASSERT_TRUE(WaitsForPicture(session, SomePicture()));
  // The picture moves from the top-left corner to offset 2, 10 in the larger window, so cells left
  // over from its old place would lie outside it and be found here.
  EXPECT_TRUE(BlankAroundPicture(session.Screen()));
  session.Resize(80, 25);
  ASSERT_TRUE(WaitsForPicture(session, SomePicture()));
  EXPECT_TRUE(session.Running());
}

}  // namespace
}  // namespace zendrivo::e2e
