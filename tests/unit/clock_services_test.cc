/*
 * Checks the time and date texts of ClockServices, and how long it says a text will stand, against
 * a FakeTimeSource that the tests advance by hand. The time is rounded to the nearest second,
 * halves upward, so a text normally changes at a half-second mark, while midnight and a change of
 * offset fall on whole seconds. The wait belongs to the text last read, so the loops here read,
 * ask for the wait, advance the source by it and read again.
 */
#include "console/clock_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_clock.h"

namespace zendrivo::console {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using testing::FakeTimeSource;

// At 490 ms past the second the text is 12:00:00; 10 ms more reaches the half and gives 12:00:01,
// so a text kept from the first read would fail here.
TEST(ClockServicesTest, ReadsTheTimeAndDateAfresh) {
  FakeTimeSource source(2024, 3, 7, 12, 0, 0, 490'000'000);
  ClockServices clock(source);
  EXPECT_EQ(clock.ReadTimeString(), "12:00:00");
  EXPECT_EQ(clock.ReadDateString(), "03-07-2024");
  source.Advance(milliseconds(10));
  EXPECT_EQ(clock.ReadTimeString(), "12:00:01");
}

// 23:59:59.5 rounds up to 24:00:00 under the old date for the half second until midnight. There
// the time becomes 00:00:00 and the date moves with it, here over the end of a year.
TEST(ClockServicesTest, MidnightShows24ThenTheNewDate) {
  FakeTimeSource source(2024, 12, 31, 23, 59, 59, 500'000'000);
  ClockServices clock(source);
  EXPECT_EQ(clock.ReadTimeString(), "24:00:00");
  EXPECT_EQ(clock.ReadDateString(), "12-31-2024");
  source.Advance(milliseconds(500));
  EXPECT_EQ(clock.ReadTimeString(), "00:00:00");
  EXPECT_EQ(clock.ReadDateString(), "01-01-2025");
}

TEST(ClockServicesTest, WakesWhenTheTimeStringCanNextChange) {
  struct Case {
    const char* what;
    int hour, minute, second, nanosecond;
    nanoseconds expected;
  };
  // From .2 it is 0.3 s to the mark at .5, from .7 it is 0.8 s to the next one, and on the mark
  // itself a full second, not zero. In the last row midnight comes after 0.3 s, before another
  // mark could.
  const Case cases[] = {
      {"before the half-second mark", 10, 0, 0, 200'000'000, nanoseconds(300'000'000)},
      {"after the mark, until the next", 10, 0, 0, 700'000'000, nanoseconds(800'000'000)},
      {"exactly on the mark", 10, 0, 0, 500'000'000, nanoseconds(1'000'000'000)},
      {"24:00:00 lasts until midnight", 23, 59, 59, 700'000'000, nanoseconds(300'000'000)},
  };
  for (const Case& c : cases) {
    FakeTimeSource source(2024, 3, 7, c.hour, c.minute, c.second, c.nanosecond);
    ClockServices clock(source);
    const std::string shown = clock.ReadTimeString();
    EXPECT_EQ(clock.UntilTimeStringChanges(), c.expected) << c.what;
    // Advancing by exactly the wait must be enough: one that ended too early would show the same
    // text again.
    source.Advance(c.expected);
    EXPECT_NE(clock.ReadTimeString(), shown) << c.what;
  }
}

TEST(ClockServicesTest, AStaleReadingNeedsNoWait) {
  FakeTimeSource source(2024, 3, 7, 10, 0, 0, 400'000'000);
  ClockServices clock(source);
  EXPECT_EQ(clock.UntilTimeStringChanges(), nanoseconds(0)) << "nothing read yet";
  EXPECT_EQ(clock.ReadTimeString(), "10:00:00");
  // The text read at .4 was due to change at .5. At .6 that is past, so the wait is zero until the
  // new text is read, and then runs to 1.5, which is 0.9 s.
  source.Advance(milliseconds(200));
  EXPECT_EQ(clock.UntilTimeStringChanges(), nanoseconds(0)) << "10:00:01 not read yet";
  EXPECT_EQ(clock.ReadTimeString(), "10:00:01");
  EXPECT_EQ(clock.UntilTimeStringChanges(), nanoseconds(900'000'000));
}

// A loop that shows the time its own way (here 12-hour) and keeps that text
// is still told to wait until the next change, once a pass: read, wait as
// told, read again.
TEST(ClockServicesTest, TheWaitIsTheSameWhateverTheCallerShows) {
  FakeTimeSource source(2024, 3, 7, 21, 59, 58, 700'000'000);
  ClockServices clock(source);
  std::vector<std::string> shown;
  for (int pass = 0; pass < 6; ++pass) {
    const std::string text = clock.ReadTimeString();
    // The six passes reach the hours 21 and 22, giving 9 and 10; both are after noon, hence the
    // fixed PM.
    const int hour = std::stoi(text.substr(0, 2)) % 12;
    shown.push_back((hour < 10 ? "0" : "") + std::to_string(hour) + text.substr(2) + " PM");
    const nanoseconds wait = clock.UntilTimeStringChanges();
    ASSERT_GT(wait.count(), 0) << "after " << shown.back();
    source.Advance(wait);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"09:59:59 PM", "10:00:00 PM", "10:00:01 PM",
                                             "10:00:02 PM", "10:00:03 PM", "10:00:04 PM"}));
}

TEST(ClockServicesTest, DaylightSavingJumpFallsOnAWholeSecond) {
  // Local time goes back from 03:00:00 to 02:00:00 at this instant.
  FakeTimeSource source(2024, 10, 27, 0, 59, 59, 700'000'000);
  // This is 01:00:00 UTC, where the offset drops from two hours to one.
  const std::int64_t switch_at = source.Now().seconds + 1;
  source.offset = [switch_at](std::int64_t s) { return s < switch_at ? 7200 : 3600; };
  ClockServices clock(source);
  const std::string shown = clock.ReadTimeString();
  EXPECT_EQ(shown, "03:00:00");
  // 02:59:59.7 rounds up to 03:00:00, but the offset changes 0.3 s later, so the wait ends there
  // and not at the half-second mark 0.8 s away.
  EXPECT_EQ(clock.UntilTimeStringChanges(), nanoseconds(300'000'000));
  source.Advance(nanoseconds(300'000'000));
  EXPECT_EQ(clock.ReadTimeString(), "02:00:00");
}

// The clock loop's way through a leap second: read, wait as long as told,
// read again. Every text comes in turn, once, and the text never steps back.
TEST(ClockServicesTest, LeapSecondIsShownInTurn) {
  struct Case {
    const char* zone;
    std::int64_t offset;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"UTC", 0, {"23:59:58", "23:59:59", "23:59:60", "24:00:00", "00:00:00", "00:00:01"}},
      {"Berlin", 3600, {"00:59:58", "00:59:59", "00:59:60", "01:00:00", "01:00:01"}},
  };
  for (const Case& c : cases) {
    FakeTimeSource source(2016, 12, 31, 23, 59, 57, 600'000'000);
    // The instant after 23:59:59 UTC is the leap second.
    source.leap_second = source.Now().seconds + 3;
    // The reference stays valid because c lives in cases, which outlasts the source made for this
    // pass.
    source.offset = [&c](std::int64_t) { return c.offset; };
    ClockServices clock(source);
    std::vector<std::string> seen{clock.ReadTimeString()};
    while (seen.size() < c.expected.size()) {
      const nanoseconds wait = clock.UntilTimeStringChanges();
      // The loop ends by the number of texts seen; a zero wait would leave the time where it is
      // and could spin for ever, so it stops the test.
      ASSERT_GT(wait.count(), 0) << c.zone << ", after " << seen.back();
      source.Advance(wait);
      const std::string shown = clock.ReadTimeString();
      // A wait that ends on the same text adds nothing, but a text that steps back differs from
      // the last one, is recorded, and fails the comparison below.
      if (shown != seen.back()) seen.push_back(shown);
    }
    EXPECT_EQ(seen, c.expected) << c.zone;
  }
}

}  // namespace
}  // namespace zendrivo::console
