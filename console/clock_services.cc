#include "console/clock_services.h"

namespace zendrivo::console {

LocalTime ClockServices::ReadLocal() {
  const Instant now = source_.Now();
  LocalTime local = source_.ToLocal(now.seconds);
  local.nanosecond = now.nanosecond;
  return local;
}

std::string ClockServices::RoundedAt(const Instant& now) {
  LocalTime local = source_.ToLocal(now.seconds);
  local.nanosecond = now.nanosecond;
  // Only in the second half of a minute's 59th second can the coming
  // second be a leap second that the text must name.
  const bool leap_second_next = local.second == 59 && now.nanosecond >= 500'000'000 &&
                                source_.ToLocal(now.seconds + 1).second == 60;
  return RoundedTimeString(local, leap_second_next);
}

std::string ClockServices::ReadTimeString() {
  last_read_ = RoundedAt(source_.Now());
  return last_read_;
}

std::string ClockServices::ReadDateString() { return DateString(ReadLocal()); }

std::chrono::nanoseconds ClockServices::UntilTimeStringChanges() {
  const std::string& shown = last_read_;
  const Instant now = source_.Now();
  if (RoundedAt(now) != shown) return std::chrono::nanoseconds(0);

  LocalTime within_second;  // the next mark depends on the fraction alone
  within_second.nanosecond = now.nanosecond;
  const auto to_half = UntilNextHalfSecond(within_second);
  const auto to_whole = std::chrono::nanoseconds(1'000'000'000 - now.nanosecond);
  if (to_whole < to_half) {
    // The local time may jump at the coming whole second (midnight,
    // daylight saving); if the text changes there, wake there.
    if (RoundedAt(Instant{now.seconds + 1, 0}) != shown) return to_whole;
  }
  return to_half;
}

}  // namespace zendrivo::console
