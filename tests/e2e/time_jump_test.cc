// Time that jumps: the system clock stepped back and forth while the clock
// runs, and the local time's own jumps at the daylight-saving changes. The
// picture follows the time it is given, whichever way it moves.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

// Seconds since the epoch of a UTC time "yyyy-mm-dd hh:mm:ss".
std::int64_t Epoch(const char* utc) {
  std::tm parts{};
  if (strptime(utc, "%Y-%m-%d %H:%M:%S", &parts) == nullptr) {
    throw std::invalid_argument(utc);
  }
  return timegm(&parts);
}

// The clock's time, as a file the program's libfaketime reads afresh at
// every reading: an offset from the real time.
class SteppedTime {
 public:
  SteppedTime() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zendrivo-e2e-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    directory_ = pattern;
  }
  ~SteppedTime() { std::filesystem::remove_all(directory_); }
  SteppedTime(const SteppedTime&) = delete;
  SteppedTime& operator=(const SteppedTime&) = delete;

  std::string file() const { return directory_ / "time"; }

  // Sets the clock to `utc` from now on; the change is whole when read.
  void StepTo(const char* utc) {
    const std::int64_t offset = Epoch(utc) - std::time(nullptr);
    const std::filesystem::path next = directory_ / "time.next";
    std::ofstream(next) << (offset < 0 ? "" : "+") << offset << "\n";
    std::filesystem::rename(next, file());
  }

 private:
  std::filesystem::path directory_;
};

TEST(TimeJumpTest, PictureFollowsTheClockSteppedBackAndForth) {
  // The clock sees a step when it next wakes, within a second or so, and
  // runs on from there: a window of seconds covers the picture seen.
  constexpr int kWindow = 15;
  constexpr const char* kSteps[] = {
      "2024-03-07 12:34:55",  // the start
      "2024-03-07 08:15:00",  // back by hours
      "2024-03-09 17:45:30",  // forward by days
      "2023-03-09 17:45:30",  // back by a year
      "2023-03-09 17:45:10",  // back by seconds
      "2031-11-30 06:00:00",  // forward by years
  };
  SteppedTime time;
  time.StepTo(kSteps[0]);
  TerminalSession session(ClockFollowing(time.file()));
  for (const char* step : kSteps) {
    SCOPED_TRACE(step);
    time.StepTo(step);
    ASSERT_TRUE(WaitsForPicture(session, PicturesFrom(Epoch(step), kWindow)));
  }
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
}

struct SwitchCase {
  const char* name;
  const char* start;  // seconds since the epoch: 00:59:58.6 UTC
  const char* date;
  const char* before;  // the local time's last second before the switch
  const char* after;   // and its first after it
};

void PrintTo(const SwitchCase& param, std::ostream* out) { *out << param.name; }

class DaylightSavingTest : public ::testing::TestWithParam<SwitchCase> {};

// The local time of Berlin jumps at 01:00:00 UTC: back from 02:59:59 CEST
// to 02:00:00 CET on the last Sunday of October, forward from 01:59:59 CET
// to 03:00:00 CEST on the last Sunday of March.
TEST_P(DaylightSavingTest, PictureFollowsTheLocalTime) {
  SessionOptions options = ClockAt(GetParam().start);
  SetVariable(options, "TZ=Europe/Berlin");
  // The start as seconds since the epoch: a local time is ambiguous at the
  // switch in October.
  SetVariable(options, "FAKETIME_FMT=%s");
  TerminalSession session(options);
  EXPECT_TRUE(WaitsForPicture(session, ClockPicture(GetParam().before, GetParam().date)));
  EXPECT_TRUE(WaitsForPicture(session, ClockPicture(GetParam().after, GetParam().date)));
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
}

INSTANTIATE_TEST_SUITE_P(
    Switches, DaylightSavingTest,
    ::testing::Values(
        // 2024-10-27 00:59:58.6 UTC
        SwitchCase{"October", "1729990798.6", "27.10.2024", "02:59:59", "02:00:00"},
        // 2024-03-31 00:59:58.6 UTC
        SwitchCase{"March", "1711846798.6", "31.03.2024", "01:59:59", "03:00:00"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A zone that counts leap seconds (as tzdata's right/ zones do, here the
// one at the end of 2016 alone): the C library names it 23:59:60. Each
// frame the clock writes ends by parking the cursor under the picture, so
// the recording, replayed frame by frame, shows every picture in turn
// however its bytes were read.
TEST(LeapSecondTest, ShowsTheLeapSecondAndNeverStepsBack) {
  const std::vector<Picture> in_turn = {
      ClockPicture("23:59:59", "31.12.2016"), ClockPicture("23:59:60", "31.12.2016"),
      ClockPicture("24:00:00", "31.12.2016"), ClockPicture("00:00:00", "01.01.2017"),
      ClockPicture("00:00:01", "01.01.2017"), ClockPicture("00:00:02", "01.01.2017"),
      ClockPicture("00:00:03", "01.01.2017")};
  SessionOptions options = ClockAt("2016-12-31 23:59:58.6");
  SetVariable(options, "TZ=:" ZENDRIVO_LEAP_ZONE);
  const OutputRecording recording(options);
  TerminalSession session(options);
  ASSERT_TRUE(WaitsForPicture(session, in_turn[4]));
  session.Send("\x1b");
  ASSERT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));

  std::vector<std::string> wanted;
  for (const Picture& picture : in_turn) wanted.push_back(Appearance(picture));
  std::vector<std::size_t> seen;
  ScreenReplay replay(kPictureColumns, kPictureRows);
  const std::string_view kParked = "\x1b[0m\x1b[23H";
  const std::string output = recording.Bytes();
  std::size_t from = 0;
  for (auto end = output.find(kParked); end != std::string::npos;
       end = output.find(kParked, from)) {
    replay.Feed(std::string_view(output).substr(from, end + kParked.size() - from));
    from = end + kParked.size();
    const auto found = std::find(wanted.begin(), wanted.end(), PictureAppearance(replay.Screen()));
    ASSERT_NE(found, wanted.end()) << "frame " << seen.size() << " shows no picture in turn";
    const auto index = static_cast<std::size_t>(found - wanted.begin());
    if (seen.empty() || seen.back() != index) seen.push_back(index);
  }
  ASSERT_GE(seen.size(), 5u);
  for (std::size_t k = 0; k < seen.size(); ++k) EXPECT_EQ(seen[k], k) << "picture " << k;
}

}  // namespace
}  // namespace zendrivo::e2e
