// Text another process writes over the picture, as `wall`, a background
// job or a kernel message on the Linux console would: every second mends
// the digits and the date line, every new minute the whole picture.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

// The clock's time as an offset from the real time, in a file its
// libfaketime reads afresh at every reading.
class TimeOffset {
 public:
  TimeOffset() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zendrivo-e2e-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    directory_ = pattern;
  }
  ~TimeOffset() { std::filesystem::remove_all(directory_); }
  TimeOffset(const TimeOffset&) = delete;
  TimeOffset& operator=(const TimeOffset&) = delete;

  std::string file() const { return directory_ / "time"; }
  // The change is whole when read.
  void Set(std::int64_t seconds) {
    const std::filesystem::path next = directory_ / "time.next";
    std::ofstream(next) << (seconds < 0 ? "" : "+") << seconds << "\n";
    std::filesystem::rename(next, file());
  }

 private:
  std::filesystem::path directory_;
};

// A rectangle of the picture, rows and columns from 1.
struct Area {
  int top, left, rows, columns;
};
constexpr Area kDigitRows{6, 4, 14, 75};
constexpr Area kDateLine{22, 32, 1, 17};

std::string AppearanceOf(const Picture& picture, const Area& area) {
  Picture part;
  for (int row = area.top; row < area.top + area.rows; ++row) {
    const auto index = static_cast<std::size_t>(row - 1);
    const auto left = static_cast<std::size_t>(area.left - 1);
    const auto columns = static_cast<std::size_t>(area.columns);
    part.text.push_back(picture.text[index].substr(left, columns));
    part.colours.push_back(picture.colours[index].substr(left, columns));
  }
  return Appearance(part);
}

std::string AppearanceOf(const ScreenState& screen, const Area& area) {
  return Appearance(screen, PictureTop(screen) + area.top - 1, PictureLeft(screen) + area.left - 1,
                    area.rows, area.columns);
}

// Whether the digit rows and the date line show one of `pictures`.
bool TimeShows(const ScreenState& screen, const std::vector<Picture>& pictures) {
  for (const Picture& picture : pictures) {
    if (AppearanceOf(screen, kDigitRows) == AppearanceOf(picture, kDigitRows) &&
        AppearanceOf(screen, kDateLine) == AppearanceOf(picture, kDateLine)) {
      return true;
    }
  }
  return false;
}

TEST(OverwrittenTest, TheTimeIsMendedAtTheNextSecondAndTheWholePictureAtTheNextMinute) {
  // The clock at second 10 of a minute: the next is 50 s away.
  TimeOffset time;
  const std::int64_t now = std::time(nullptr);
  const std::int64_t offset = 10 - now % 60;
  time.Set(offset);
  TerminalSession session(ClockFollowing(time.file()));
  ASSERT_TRUE(WaitsForPicture(session, PicturesFrom(now + offset, 15)));

  // Written over the digits, the date line, the banner and the hint, then
  // a broadcast from where the cursor rests, under the date line: its
  // line ends scroll the whole picture up.
  session.Scribble(
      "\x1b[10;20HDigits overwritten\x1b[22;30HDate overwritten\x1b[1;30HBanner"
      "\x1b[25;40HHint\x1b[23;1H\r\n\aBroadcast message from root (pts/0):\r\n\r\n"
      "The system is going down for maintenance NOW!\r\n\r\n");
  const auto broadcast_seen = [](const ScreenState& screen) {
    return screen.RowText(23).find("going down") != std::string::npos;
  };
  ASSERT_TRUE(session.WaitFor(broadcast_seen, kDeadline));
  const std::vector<Picture> seconds = PicturesFrom(now + offset, 40);
  EXPECT_TRUE(session.WaitFor([&](const ScreenState& screen) { return TimeShows(screen, seconds); },
                              kDeadline))
      << PictureAppearance(session.Screen());
  // The rest stays as it was written over until the minute changes.
  const ScreenState mended = session.Screen();
  EXPECT_FALSE(ShowsOneOf(mended, seconds));
  EXPECT_TRUE(broadcast_seen(mended));

  // A minute on: all of it.
  time.Set(offset + 60);
  EXPECT_TRUE(WaitsForPicture(session, PicturesFrom(now + offset + 60, 40)));
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
}

}  // namespace
}  // namespace zendrivo::e2e
