/*
 * Turns a clock reading into texts of fixed width and tells how long the rounded time stays valid.
 * A carry runs from seconds to minutes to hours and stops there. Rounding and waiting turn on the
 * same half-second mark, so a caller that waits as told finds the text due to change.
 */
#include "console/time_strings.h"

namespace zendrivo::console {

namespace {

constexpr int kHalfSecond = 500'000'000;

// The last `width` decimal digits of a value that is not negative.
void AppendDigits(int value, int width, std::string& out) {
  // Higher digits are dropped and missing ones filled: at width 2, 2024 gives 24 and 5 gives 05.
  std::string digits(static_cast<std::size_t>(width), '0');
  for (int i = width - 1; i >= 0 && value > 0; --i, value /= 10) {
    digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
  }
  out += digits;
}

}  // namespace

LocalTime FromCalendar(const std::tm& parts) {
  // std::tm counts years from 1900 and months from 0, and has no fraction of a second.
  return LocalTime{parts.tm_year + 1900,
                   parts.tm_mon + 1,
                   parts.tm_mday,
                   parts.tm_hour,
                   parts.tm_min,
                   parts.tm_sec,
                   0};
}

std::string RoundedTimeString(const LocalTime& time, bool leap_second_next) {
  int hour = time.hour;
  int minute = time.minute;
  int second = time.second;
  // The minute's last second: 60 in a minute with a leap second.
  const int last = time.second == 60 || leap_second_next ? 60 : 59;
  if (time.nanosecond / 10'000'000 >= 50) ++second;
  // From 59.5 seconds the value is 60: with a leap second next it stands, otherwise it becomes 0
  // and carries.
  if (second > last) {
    second = 0;
    ++minute;
  }
  if (minute >= 60) {
    minute -= 60;
    ++hour;
  }
  std::string text;
  AppendDigits(hour, 2, text);
  text.push_back(':');
  AppendDigits(minute, 2, text);
  text.push_back(':');
  AppendDigits(second, 2, text);
  return text;
}

std::string DateString(const LocalTime& time) {
  std::string text;
  AppendDigits(time.month, 2, text);
  text.push_back('-');
  AppendDigits(time.day, 2, text);
  text.push_back('-');
  AppendDigits(time.year, 4, text);
  return text;
}

std::chrono::nanoseconds UntilNextHalfSecond(const LocalTime& time) {
  // The result is never zero: exactly on the mark it is a whole second, and at 700 ms it is 1500 -
  // 700 = 800 ms.
  const int to_mark = time.nanosecond < kHalfSecond ? kHalfSecond - time.nanosecond
                                                    : 3 * kHalfSecond - time.nanosecond;
  return std::chrono::nanoseconds(to_mark);
}

}  // namespace zendrivo::console
