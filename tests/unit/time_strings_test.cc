/*
 * Checks how a local time becomes the time and date text, and how long remains until the shown
 * second changes. Times are rounded to the nearest second, so the text changes at half-second
 * marks, and the wait is measured to those same marks.
 */
#include "console/time_strings.h"

#include <gtest/gtest.h>

namespace zendrivo::console {
namespace {

// Hundredths become nanoseconds, so 50 is exactly the half-second mark; the date is fixed.
LocalTime At(int hour, int minute, int second, int hundredths) {
  return LocalTime{2024, 3, 7, hour, minute, second, hundredths * 10'000'000};
}

// An exact half rounds up and carries through minutes and hours, but the last half second of the
// day gives 24:00:00, not 00:00:00.
TEST(TimeStringsTest, RoundsToTheNearestSecond) {
  struct Case {
    LocalTime time;
    const char* expected;
  };
  const Case cases[] = {
      {At(12, 0, 0, 49), "12:00:00"},   {At(12, 0, 0, 50), "12:00:01"},
      {At(12, 59, 59, 50), "13:00:00"}, {At(9, 5, 3, 0), "09:05:03"},
      {At(23, 59, 59, 49), "23:59:59"}, {At(23, 59, 59, 50), "24:00:00"},
      {At(23, 59, 59, 99), "24:00:00"}, {At(0, 0, 0, 0), "00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundedTimeString(c.time), c.expected);
  // Just under the half-second mark is still the old second.
  EXPECT_EQ(RoundedTimeString(LocalTime{2024, 3, 7, 12, 0, 0, 499'999'999}), "12:00:00");
}

// With the flag set, 59.50 rounds to second 60 instead of the next minute. Once the time is in
// second 60, the flag is false and 60.50 carries on to the next hour.
TEST(TimeStringsTest, LeapSecondIsNamedAndCarriesFromItself) {
  struct Case {
    LocalTime time;
    bool leap_second_next;
    const char* expected;
  };
  const Case cases[] = {
      {At(23, 59, 59, 49), true, "23:59:59"},  {At(23, 59, 59, 50), true, "23:59:60"},
      {At(23, 59, 60, 0), false, "23:59:60"},  {At(23, 59, 60, 49), false, "23:59:60"},
      {At(23, 59, 60, 50), false, "24:00:00"}, {At(0, 59, 60, 50), false, "01:00:00"},
      {At(12, 30, 59, 50), true, "12:30:60"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundedTimeString(c.time, c.leap_second_next), c.expected) << c.expected;
  }
}

// The year takes exactly four digits: 812 is padded to 0812, and 12345 keeps its last four, 2345.
TEST(TimeStringsTest, DateIsMonthDayYear) {
  EXPECT_EQ(DateString(LocalTime{2024, 3, 7, 0, 0, 0, 0}), "03-07-2024");
  EXPECT_EQ(DateString(LocalTime{1999, 12, 31, 23, 59, 59, 0}), "12-31-1999");
  EXPECT_EQ(DateString(LocalTime{812, 1, 1, 0, 0, 0, 0}), "01-01-0812");
  EXPECT_EQ(DateString(LocalTime{12345, 1, 1, 0, 0, 0, 0}), "01-01-2345");
}

// On the mark itself the wait is a full second, not zero; from .75 it is 1.50 - 0.75 = 0.75 s.
TEST(TimeStringsTest, NextHalfSecondMark) {
  using std::chrono::nanoseconds;
  EXPECT_EQ(UntilNextHalfSecond(At(1, 2, 3, 0)), nanoseconds(500'000'000));
  EXPECT_EQ(UntilNextHalfSecond(At(1, 2, 3, 49)), nanoseconds(10'000'000));
  EXPECT_EQ(UntilNextHalfSecond(At(1, 2, 3, 50)), nanoseconds(1'000'000'000));
  EXPECT_EQ(UntilNextHalfSecond(At(1, 2, 3, 75)), nanoseconds(750'000'000));
}

}  // namespace
}  // namespace zendrivo::console
