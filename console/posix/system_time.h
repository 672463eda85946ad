// The system's real-time clock, in the process's local time zone.
#pragma once

#include "console/clock_services.h"

namespace zendrivo::console {

class SystemTimeSource final : public TimeSource {
 public:
  Instant Now() override;
  // The C library's conversion, kept for the last two seconds asked for: a
  // pass asks for the same second, and the next, several times, and the
  // rules of the zone are read once per process anyway.
  LocalTime ToLocal(std::int64_t seconds) override;

 private:
  struct Converted {
    std::int64_t seconds = 0;
    LocalTime local{};
    bool valid = false;
  };
  Converted converted_[2];
  int oldest_ = 0;
};

}  // namespace zendrivo::console
