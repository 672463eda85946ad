/*
 * Reads the system clock as seconds since 1970 plus nanoseconds, and turns such seconds into local
 * calendar fields through the system's time zone. Both directions shift by the same epoch offset;
 * conversions go through a two-entry cache that the object changes without locking.
 */
#include "console/windows/system_time.h"

#include <windows.h>

#include <cstdint>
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
  // Division truncates toward zero, so a time before 1970 needs its rest made non-negative: -1
  // tick gives 0 and -1, which become second -1 and 999,999,900 ns.
  if (rest < 0) {
    --seconds;
    rest += kTicksPerSecond;
  }
  return Instant{seconds, static_cast<int>(rest * 100)};
}

LocalTime SystemTimeSource::ToLocal(std::int64_t seconds) {
  for (const std::optional<Converted>& kept : converted_) {
    if (kept && kept->seconds == seconds) return kept->local;
  }
  // Within these bounds the tick sum below neither overflows nor goes negative; kEarliest,
  // -11,644,473,600, gives exactly tick 0.
  constexpr std::int64_t kLatest = (INT64_MAX - kEpochTicks) / kTicksPerSecond;
  constexpr std::int64_t kEarliest = -kEpochTicks / kTicksPerSecond;
  // Cleared so that a second out of range, which reaches no system call, reports
  // ERROR_INVALID_TIME and not an earlier call's error.
  SetLastError(ERROR_SUCCESS);
  SYSTEMTIME universal{};
  SYSTEMTIME local{};
  bool told = false;
  if (seconds >= kEarliest && seconds <= kLatest) {
    const auto ticks = static_cast<std::uint64_t>(seconds * kTicksPerSecond + kEpochTicks);
    const FILETIME when{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    // The zone's rules may put the local time of the last hours a FILETIME
    // holds beyond them.
    told = FileTimeToSystemTime(&when, &universal) &&
           SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local);
  }
  if (!told) {
    const DWORD error = GetLastError();
    throw std::system_error(static_cast<int>(error != ERROR_SUCCESS ? error : ERROR_INVALID_TIME),
                            std::system_category(),
                            "cannot convert the system time to the local time");
  }
  // Reached only after a successful conversion, so a throw leaves both entries intact. Hits don't
  // change the turn: the entry converted longer ago goes.
  std::optional<Converted>& replaced = converted_[oldest_];
  replaced = Converted{seconds, FromSystemTime(local)};
  oldest_ = 1 - oldest_;
  return replaced->local;
}

}  // namespace zendrivo::console
