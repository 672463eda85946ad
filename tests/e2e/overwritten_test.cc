// Text another process writes over the picture, as `wall`, a background
// job or a kernel message on the Linux console would: every second mends
// the digits and the date line, every new minute the whole picture.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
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

// Every form, through a pty: text written over the whole window and output
// that scrolls it leave nothing behind at the next minute, which shows the
// window exactly as a clock started then draws it.
struct FormWindow {
  const char* name;
  int columns;
  int rows;
  const char* locale;
  bool fill;
};

void PrintTo(const FormWindow& window, std::ostream* out) {
  *out << window.columns << " x " << window.rows << (window.fill ? " --fill" : "");
}

class OverwrittenFormTest : public ::testing::TestWithParam<FormWindow> {};

// Whether two clocks show the same window, whichever of them writes last:
// each is watched in turn, so a frame of either is seen.
bool ComeToShowTheSame(TerminalSession& one, TerminalSession& other,
                       const std::function<std::string(const ScreenState&)>& whole) {
  constexpr std::chrono::milliseconds kTurn{200};
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  while (std::chrono::steady_clock::now() < until) {
    for (auto [watched, compared] : {std::pair{&one, &other}, std::pair{&other, &one}}) {
      if (watched->WaitFor(
              [&](const ScreenState& screen) { return whole(screen) == whole(compared->Screen()); },
              kTurn)) {
        return true;
      }
    }
  }
  return false;
}

TEST_P(OverwrittenFormTest, TheWholeWindowIsAsAFreshStartDrawsItAtTheNextMinute) {
  const FormWindow& window = GetParam();
  // The clock at second 55 of a minute: time to start and be written over
  // before the next minute, which then comes on its own, with no step of
  // the clock (a step would draw everything again anyway).
  TimeOffset time;
  const std::int64_t now = std::time(nullptr);
  const std::int64_t offset = 55 - now % 60;
  time.Set(offset);
  SessionOptions options = ClockFollowing(time.file());
  options.columns = window.columns;
  options.rows = window.rows;
  SetVariable(options, window.locale);
  if (window.fill) options.arguments = {"--fill"};
  const auto whole = [&](const ScreenState& screen) {
    return Appearance(screen, 0, 0, window.rows, window.columns);
  };
  TerminalSession session(options);
  TerminalSession fresh(options);
  // Both have drawn their first frame (the cursor hidden, and ink on the
  // window but in the blank form) before the other text comes: written
  // earlier, it would be wiped out by the clearing that starts the clock,
  // and a clock that never mends would pass.
  const auto drawn = [&](const ScreenState& screen) {
    if (screen.cursor.visible) return false;
    if (window.columns < 8) return true;
    for (const Cell& cell : screen.cells) {
      if (cell.text != " " || cell.style.background != kDefaultColour) return true;
    }
    return false;
  };
  ASSERT_TRUE(session.WaitFor(drawn, kDeadline));
  ASSERT_TRUE(fresh.WaitFor(drawn, kDeadline));
  ASSERT_TRUE(ComeToShowTheSame(session, fresh, whole));

  std::string scribble;
  for (int row = 1; row <= window.rows; ++row) {
    scribble += "\x1b[0m\x1b[" + std::to_string(row) + ";1H" +
                std::string(static_cast<std::size_t>(window.columns), 'x');
  }
  scribble += "\x1b[" + std::to_string(window.rows) + ";1H\r\nok\r\n";
  session.Scribble(scribble);
  ASSERT_TRUE(session.WaitFor(
      [&](const ScreenState& screen) {
        return screen.RowText(window.rows - 1).find("ok") == 0;
      },
      kDeadline));
  ASSERT_LT(std::time(nullptr), now + 5) << "the minute came before the text";
  ASSERT_NE(whole(session.Screen()), whole(fresh.Screen())) << "nothing left to mend";

  EXPECT_TRUE(ComeToShowTheSame(session, fresh, whole))
      << whole(session.Screen()) << "a fresh start:\n"
      << whole(fresh.Screen());
  for (TerminalSession* each : {&session, &fresh}) {
    each->Send("\x1b");
    EXPECT_EQ(each->WaitForExit(kDeadline), Ending::Exited(0));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, OverwrittenFormTest,
    ::testing::Values(FormWindow{"Centred", 100, 30, "LC_ALL=C.UTF-8", false},
                      FormWindow{"Fitted", 80, 22, "LC_ALL=C.UTF-8", false},
                      FormWindow{"HalfSize", 40, 12, "LC_ALL=C.UTF-8", false},
                      FormWindow{"Text", 30, 6, "LC_ALL=C", false},
                      FormWindow{"Fill", 156, 37, "LC_ALL=C.UTF-8", true},
                      FormWindow{"Blank", 6, 3, "LC_ALL=C", false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace zendrivo::e2e
