// Pure conversions from a local time reading to the clock's texts.
#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace zendrivo::console {

// A reading of the local clock, as the calendar on the wall shows it.
struct LocalTime {
  int year = 1970;  // full year, e.g. 2024
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int hour = 0;     // 0-23
  int minute = 0;
  int second = 0;  // 0-60 (60 only in a leap second)
  int nanosecond = 0;
};

// The reading held in the C library's broken-down time.
LocalTime FromCalendar(const std::tm& parts);

// "hh:mm:ss", rounded to the nearest second from the hundredths: the text
// steps at the half-second mark, and reads 24:00:00 from 23:59:59.50 until
// midnight (the hour is not wrapped, the date not touched).
//
// A leap second is named as it is, 23:59:60, from its half-second mark
// before it (which only `leap_second_next`, that the next second is one,
// can tell) to the one within it, so that the text never steps back.
std::string RoundedTimeString(const LocalTime& time, bool leap_second_next = false);

// "mm-dd-yyyy"; the year is given by its last four digits.
std::string DateString(const LocalTime& time);

// How long, from `time`, until the next half-second mark: the instant at
// which rounding alone next changes the time string.
std::chrono::nanoseconds UntilNextHalfSecond(const LocalTime& time);

}  // namespace zendrivo::console
