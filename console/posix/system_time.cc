#include "console/posix/system_time.h"

#include <ctime>

namespace zendrivo::console {

Instant SystemTimeSource::Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return Instant{static_cast<std::int64_t>(now.tv_sec), static_cast<int>(now.tv_nsec)};
}

LocalTime SystemTimeSource::ToLocal(std::int64_t seconds) {
  for (const Converted& kept : converted_) {
    if (kept.valid && kept.seconds == seconds) return kept.local;
  }
  const auto when = static_cast<std::time_t>(seconds);
  std::tm parts{};
  localtime_r(&when, &parts);
  Converted& replaced = converted_[oldest_];
  replaced = Converted{seconds, FromCalendar(parts), true};
  oldest_ = 1 - oldest_;
  return replaced.local;
}

}  // namespace zendrivo::console
