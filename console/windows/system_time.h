// The system's real-time clock, in the local time zone the system is set
// to (with its daylight-saving rules).
#pragma once

#include <optional>

#include "console/clock_services.h"

namespace zendrivo::console {

class SystemTimeSource final : public TimeSource {
 public:
  Instant Now() override;
  // The system's conversion, kept for the last two seconds asked for: a
  // pass asks for the same second again and again, as often as keys come,
  // and a change of the zone shows at most a second late. Throws
  // std::system_error for a second outside what a FILETIME holds or whose
  // local time the system cannot tell: the clock shows the time of its
  // zone or none, never the universal time in its place.
  LocalTime ToLocal(std::int64_t seconds) override;

 private:
  struct Converted {
    std::int64_t seconds = 0;
    LocalTime local{};
  };
  std::optional<Converted> converted_[2];
  int oldest_ = 0;
};

}  // namespace zendrivo::console
