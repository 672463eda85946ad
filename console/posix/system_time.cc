#include "console/posix/system_time.h"

#include <ctime>

namespace zendrivo::console {

Instant SystemTimeSource::Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return Instant{static_cast<std::int64_t>(now.tv_sec), static_cast<int>(now.tv_nsec)};
}

LocalTime SystemTimeSource::ToLocal(std::int64_t seconds) {
  const auto when = static_cast<std::time_t>(seconds);
  std::tm parts{};
  localtime_r(&when, &parts);
  return FromCalendar(parts);
}

}  // namespace zendrivo::console
