// Windows of other sizes than 80 x 25: the picture centred in a larger one,
// fitted into one of 20 to 24 rows, a notice in a smaller one, and resizes
// while the clock runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

constexpr char kStart[] = "2024-03-07 12:34:55.6";

// Whatever second is on the screen while a test runs.
const std::vector<Picture>& SomePicture() {
  static const std::vector<Picture> pictures = {
      ClockPicture("12:34:56", "07.03.2024"), ClockPicture("12:34:57", "07.03.2024"),
      ClockPicture("12:34:58", "07.03.2024"), ClockPicture("12:34:59", "07.03.2024")};
  return pictures;
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The window holds the notice and nothing else.
bool ShowsNotice(const ScreenState& screen) {
  std::vector<std::string> lines;
  for (const std::string& row : screen.Text()) {
    if (!Trimmed(row).empty()) lines.push_back(Trimmed(row));
  }
  return lines ==
         std::vector<std::string>{"Das Fenster ist zu klein:", "mindestens 80 x 20 Zeichen."};
}

// A window of 20 to 24 rows: how many of the picture's blank spacer rows
// it keeps above the digits (of 4), between digits and date (of 2) and
// under the date (of 2), and the window row the cursor ends on.
struct LowWindow {
  int rows;
  int columns;
  int upper;
  int middle;
  int lower;
  int exit_row;
};

void PrintTo(const LowWindow& window, std::ostream* out) {
  *out << window.columns << " x " << window.rows;
}

const LowWindow kLowWindows[] = {
    {24, 80, 3, 2, 2, 22}, {23, 80, 2, 2, 2, 21}, {22, 80, 1, 2, 2, 20},
    {21, 80, 1, 1, 2, 19}, {20, 80, 1, 1, 1, 19}, {22, 100, 1, 2, 2, 20},
};

// What the window shows of `picture`: the whole of it, fewer spacer rows.
std::string FittedAppearance(const Picture& picture, const LowWindow& window) {
  Picture fitted;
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
  const std::string seen =
      Appearance(screen, 0, (screen.columns - kPictureColumns) / 2, screen.rows, kPictureColumns);
  return std::any_of(pictures.begin(), pictures.end(), [&](const Picture& picture) {
    return seen == FittedAppearance(picture, window);
  });
}

class LowWindowTest : public ::testing::TestWithParam<LowWindow> {};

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
  const ScreenState screen = session.Screen();
  EXPECT_EQ(screen.cursor.row, window.exit_row);
  EXPECT_EQ(screen.cursor.column, (window.columns - kPictureColumns) / 2 + 1);
  EXPECT_TRUE(ShowsFitted(screen, SomePicture(), window)) << "the last picture stays";
}

INSTANTIATE_TEST_SUITE_P(Heights, LowWindowTest, ::testing::ValuesIn(kLowWindows),
                         [](const auto& param_info) {
                           return std::to_string(param_info.param.columns) + "x" +
                                  std::to_string(param_info.param.rows);
                         });

TEST(WindowTest, NineteenRowsShowTheNotice) {
  TerminalSession session(ClockAt(kStart, 80, 19));
  ASSERT_TRUE(session.WaitFor(ShowsNotice, kDeadline))
      << ::testing::PrintToString(session.Screen().Text());
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  EXPECT_TRUE(Restored(session));
  EXPECT_EQ(session.Screen().cursor.row, 3) << "under the notice";
}

TEST(WindowTest, ResizesThroughEveryHeightKeepACorrectPicture) {
  TerminalSession session(ClockAt(kStart));
  ASSERT_TRUE(WaitsForPicture(session, ClockPicture("12:34:56", "07.03.2024")));
  for (const LowWindow& window : kLowWindows) {
    if (window.columns != 80) continue;
    session.Resize(80, window.rows);
    EXPECT_TRUE(session.WaitFor(
        [&](const ScreenState& screen) { return ShowsFitted(screen, SomePicture(), window); },
        kDeadline))
        << window.rows << " rows:\n"
        << Appearance(session.Screen(), 0, 0, window.rows, 80);
  }
  session.Resize(80, 19);
  EXPECT_TRUE(session.WaitFor(ShowsNotice, kDeadline));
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
  EXPECT_EQ(PictureTop(screen), 7);
  EXPECT_EQ(PictureLeft(screen), 20);
  EXPECT_TRUE(BlankAroundPicture(screen));
}

TEST(WindowTest, SmallerWindowShowsANoticeUntilItIsLargeEnough) {
  TerminalSession session(ClockAt(kStart, 60, 20));
  ASSERT_TRUE(session.WaitFor(ShowsNotice, kDeadline))
      << ::testing::PrintToString(session.Screen().Text());
  session.Resize(80, 25);
  ASSERT_TRUE(WaitsForPicture(session, SomePicture()));
  session.Resize(79, 25);
  ASSERT_TRUE(session.WaitFor(ShowsNotice, kDeadline))
      << ::testing::PrintToString(session.Screen().Text());
  EXPECT_TRUE(session.Running());
}

TEST(WindowTest, ResizeToLargerAndBackKeepsACorrectPicture) {
  TerminalSession session(ClockAt(kStart));
  ASSERT_TRUE(WaitsForPicture(session, ClockPicture("12:34:56", "07.03.2024")));
  session.Resize(100, 30);
  ASSERT_TRUE(WaitsForPicture(session, SomePicture()));
  EXPECT_TRUE(BlankAroundPicture(session.Screen()));
  session.Resize(80, 25);
  ASSERT_TRUE(WaitsForPicture(session, SomePicture()));
  EXPECT_TRUE(session.Running());
}

}  // namespace
}  // namespace zendrivo::e2e
