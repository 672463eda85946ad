// Windows of other sizes than 80 x 25: the picture centred in a larger one,
// a notice in a smaller one, and resizes while the clock runs.
#include <gtest/gtest.h>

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
         std::vector<std::string>{"Das Fenster ist zu klein:", "mindestens 80 x 25 Zeichen."};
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
