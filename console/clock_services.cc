#include "console/clock_services.h"

namespace zendrivo::console {

LocalTime ClockServices::ReadLocal() {
  const Instant now = source_.Now();
  LocalTime local = source_.ToLocal(now.seconds);
  local.nanosecond = now.nanosecond;
  return local;
}

std::string ClockServices::ReadTimeString() { return RoundedTimeString(ReadLocal()); }

std::string ClockServices::ReadDateString() { return DateString(ReadLocal()); }

std::chrono::nanoseconds ClockServices::UntilTimeStringChanges(const std::string& shown) {
  const Instant now = source_.Now();
  LocalTime local = source_.ToLocal(now.seconds);
  local.nanosecond = now.nanosecond;
  if (RoundedTimeString(local) != shown) return std::chrono::nanoseconds(0);

  const auto to_half = UntilNextHalfSecond(local);
  const auto to_whole = std::chrono::nanoseconds(1'000'000'000 - now.nanosecond);
  if (to_whole < to_half) {
    // The local time may jump at the coming whole second (midnight,
    // daylight saving); if the text changes there, wake there.
    LocalTime next = source_.ToLocal(now.seconds + 1);
    if (RoundedTimeString(next) != shown) return to_whole;
  }
  return to_half;
}

}  // namespace zendrivo::console
