// The system's real-time clock, in the process's local time zone.
#pragma once

#include "console/clock_services.h"

namespace zendrivo::console {

class SystemTimeSource final : public TimeSource {
 public:
  Instant Now() override;
  LocalTime ToLocal(std::int64_t seconds) override;
};

}  // namespace zendrivo::console
