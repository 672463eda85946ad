// A time source that stands still until a test moves it.
#pragma once

#include <ctime>
#include <functional>
#include <optional>

#include "console/clock_services.h"

namespace zendrivo::testing {

class FakeTimeSource final : public console::TimeSource {
 public:
  // Starts at a local wall-clock time; the local time zone is UTC unless
  // `offset` says otherwise.
  FakeTimeSource(int year, int month, int day, int hour, int minute, int second,
                 int nanosecond = 0) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    now_ = console::Instant{static_cast<std::int64_t>(timegm(&parts)), nanosecond};
  }

  console::Instant Now() override { return now_; }
  console::LocalTime ToLocal(std::int64_t seconds) override {
    // After a leap second, the calendar is a second behind the count.
    const std::int64_t behind = leap_second && seconds >= *leap_second ? 1 : 0;
    const auto when = static_cast<std::time_t>(seconds - behind + (offset ? offset(seconds) : 0));
    std::tm parts{};
    gmtime_r(&when, &parts);
    if (leap_second && seconds == *leap_second) ++parts.tm_sec;
    return console::FromCalendar(parts);
  }

  void Advance(std::chrono::nanoseconds span) {
    const auto total = static_cast<std::int64_t>(now_.nanosecond) + span.count();
    now_.seconds += total / 1'000'000'000;
    now_.nanosecond = static_cast<int>(total % 1'000'000'000);
  }

  // Seconds east of UTC at a given instant, for time-zone changes.
  std::function<std::int64_t(std::int64_t)> offset;
  // An instant that is a leap second, as the C library's right/ time zones
  // count them: it reads as second 60 of the minute before.
  std::optional<std::int64_t> leap_second;

 private:
  console::Instant now_;
};

}  // namespace zendrivo::testing
