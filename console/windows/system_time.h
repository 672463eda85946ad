// The system's real-time clock, in the local time zone the system is set
// to (with its daylight-saving rules).
#pragma once

#include "console/clock_services.h"

namespace zendrivo::console {

class SystemTimeSource final : public TimeSource {
 public:
  Instant Now() override;
  // Throws std::system_error for a second outside what a FILETIME holds
  // or whose local time the system cannot tell: the clock shows the time
  // of its zone or none, never the universal time in its place.
  LocalTime ToLocal(std::int64_t seconds) override;
};

}  // namespace zendrivo::console
