// The time of day and the date, as texts, read afresh from a time source on
// every call.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "console/time_strings.h"

namespace zendrivo::console {

// An instant on the system clock: whole seconds since the epoch plus
// nanoseconds.
struct Instant {
  std::int64_t seconds = 0;
  int nanosecond = 0;
};

// Where the time comes from: the system clock, or a fake one in tests.
class TimeSource {
 public:
  virtual ~TimeSource() = default;
  virtual Instant Now() = 0;
  // The local calendar time of a whole second since the epoch.
  virtual LocalTime ToLocal(std::int64_t seconds) = 0;
};

class ClockServices {
 public:
  explicit ClockServices(TimeSource& source) : source_(source) {}

  // The current local time, rounded: "hh:mm:ss". Kept as the text the
  // wait below is measured against.
  std::string ReadTimeString();
  // The current local date: "mm-dd-yyyy".
  std::string ReadDateString();
  // How long from now until ReadTimeString may give something other than
  // what it last gave: zero if it already does, or before the first read.
  // Usually the next half-second mark, but a change of the local time
  // (midnight after 24:00:00, a daylight-saving switch) falls on a whole
  // second instead. Measured against the services' own last text, never a
  // caller's, so that a caller that shows the time its own way (and keeps
  // that text) cannot be told to wait zero again and again.
  std::chrono::nanoseconds UntilTimeStringChanges();

 private:
  LocalTime ReadLocal();
  // The time string of `now`.
  std::string RoundedAt(const Instant& now);

  TimeSource& source_;
  std::string last_read_;  // what ReadTimeString last gave; empty before
};

}  // namespace zendrivo::console
