#include "console/windows/system_time.h"

#include <windows.h>

#include <system_error>

namespace zendrivo::console {

namespace {

// FILETIME counts 100-nanosecond ticks since 1601-01-01 UTC.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kEpochTicks = 116'444'736'000'000'000;  // 1970-01-01

LocalTime FromSystemTime(const SYSTEMTIME& time) {
  LocalTime local;
  local.year = time.wYear;
  local.month = time.wMonth;
  local.day = time.wDay;
  local.hour = time.wHour;
  local.minute = time.wMinute;
  local.second = time.wSecond;
  return local;
}

}  // namespace

Instant SystemTimeSource::Now() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  const auto ticks =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) |
                                now.dwLowDateTime) -
      kEpochTicks;
  std::int64_t seconds = ticks / kTicksPerSecond;
  std::int64_t rest = ticks % kTicksPerSecond;
  if (rest < 0) {
    --seconds;
    rest += kTicksPerSecond;
  }
  return Instant{seconds, static_cast<int>(rest * 100)};
}

LocalTime SystemTimeSource::ToLocal(std::int64_t seconds) {
  const auto ticks = static_cast<std::uint64_t>(seconds * kTicksPerSecond + kEpochTicks);
  const FILETIME when{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME universal{};
  SYSTEMTIME local{};
  // Only past the year 30827, which no clock reaches; a made-up time is
  // never drawn all the same.
  if (!FileTimeToSystemTime(&when, &universal)) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                            "cannot convert the system time to the local time");
  }
  // Without the zone's rules for that instant, the universal time is the
  // best there is.
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) local = universal;
  return FromSystemTime(local);
}

}  // namespace zendrivo::console
