#include "console/posix/system_time.h"

#include <stdlib.h>
#include <time.h>

#include <cerrno>
#include <system_error>

namespace zendrivo::console {

namespace {

// Where the C library looks for the zone named by `tz`, TZ's value, or for
// the system's zone when TZ is unset; empty when nothing is read from a
// file.
std::string ZoneFile(const char* tz) {
  if (tz == nullptr) return "/etc/localtime";
  if (*tz == ':') ++tz;
  if (*tz == '\0') return "";
  if (*tz == '/') return tz;
  const char* directory = getenv("TZDIR");
  if (directory == nullptr || *directory == '\0') directory = "/usr/share/zoneinfo";
  return std::string(directory) + "/" + tz;
}

// Whether a look at `now` comes long enough after the one at `since` that
// found a change for no write of the same tick to follow unseen: the
// coarsest file times step by two seconds. A clock set back settles too,
// rather than reading the zone for as long as it was set back.
bool SettledAt(Instant since, Instant now) {
  constexpr std::int64_t kTick = 2'000'000'000;
  const auto nanoseconds = [](Instant instant) {
    return instant.seconds * 1'000'000'000 + instant.nanosecond;
  };
  const std::int64_t elapsed = nanoseconds(now) - nanoseconds(since);
  return elapsed < 0 || elapsed >= kTick;
}

// The real time, or the start of the epoch where it cannot be read (Now
// then tells why).
Instant RealTimeOrEpoch() {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return Instant{};
  return Instant{static_cast<std::int64_t>(now.tv_sec), static_cast<int>(now.tv_nsec)};
}

}  // namespace

LocalZone::LocalZone(Instant now) {
  if (const char* tz = getenv("TZ")) tz_ = tz;
  path_ = ZoneFile(tz_ ? tz_->c_str() : nullptr);
  // The library reads the zone after this look, never before it: a change
  // between the two is seen at the next.
  stamp_ = Look();
  Changed(now);
  tzset();
}

LocalZone::Stamp LocalZone::Look() const {
  struct stat status {};
  if (path_.empty() || stat(path_.c_str(), &status) != 0) return Stamp{};
  return Stamp{true, status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

bool LocalZone::Follow(Instant now) {
  const Stamp stamp = Look();
  if (stamp != stamp_) {
    stamp_ = stamp;
    Changed(now);
  } else if (!unsettled_since_) {
    return false;
  } else if (SettledAt(*unsettled_since_, now)) {
    // This read comes late enough after any write the stamp may hide.
    unsettled_since_.reset();
  }
  Reread();
  return true;
}

void LocalZone::Changed(Instant now) {
  // A file that is not there cannot change unseen: its creation is a new
  // stamp.
  if (stamp_.exists) {
    unsettled_since_ = now;
  } else {
    unsettled_since_.reset();
  }
}

void LocalZone::Reread() {
  // A C library re-reads the zone only when TZ differs from what it last
  // read: another value between makes the next tzset read it from the
  // file.
  const char* other = tz_ == "UTC0" ? "GMT0" : "UTC0";
  setenv("TZ", other, 1);
  tzset();
  if (tz_) {
    setenv("TZ", tz_->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

SystemTimeSource::SystemTimeSource() : zone_(RealTimeOrEpoch()) {}

Instant SystemTimeSource::Now() {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot read the system clock");
  }
  const auto seconds = static_cast<std::int64_t>(now.tv_sec);
  if (zone_seen_at_ != seconds) {
    zone_seen_at_ = seconds;
    if (zone_.Follow(Instant{seconds, static_cast<int>(now.tv_nsec)})) {
      for (Converted& kept : converted_) kept.valid = false;
    }
  }
  return Instant{seconds, static_cast<int>(now.tv_nsec)};
}

LocalTime SystemTimeSource::ToLocal(std::int64_t seconds) {
  for (const Converted& kept : converted_) {
    if (kept.valid && kept.seconds == seconds) return kept.local;
  }
  const auto when = static_cast<time_t>(seconds);
  tm parts{};
  errno = 0;
  if (when != seconds || localtime_r(&when, &parts) == nullptr) {
    throw std::system_error(errno != 0 ? errno : EOVERFLOW, std::generic_category(),
                            "cannot convert the system time to the local time");
  }
  Converted& replaced = converted_[oldest_];
  replaced = Converted{seconds, FromCalendar(parts), true};
  oldest_ = 1 - oldest_;
  return replaced.local;
}

}  // namespace zendrivo::console
