// The system's real-time clock, in the process's local time zone, which is
// followed while the clock runs.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

#include "console/clock_services.h"

namespace zendrivo::console {

// The local time zone as the C library has it, read again when its file
// changes: the system's zone (/etc/localtime) when TZ is unset, or the file
// that TZ names (an absolute path, or a name under TZDIR or
// /usr/share/zoneinfo). A TZ of rules alone ("CET-1CEST,M3.5.0,M10.5.0/3")
// or an empty one has nothing to follow.
//
// The C library reads the zone once and keeps it for as long as TZ keeps
// its value (glibc's tzset looks at /etc/localtime again only with TZ
// unset, and only at a new inode or a new mtime second; musl never does):
// so a change this sees makes it read the zone afresh, whatever the
// library would have done.
class LocalZone {
 public:
  // Takes the zone's file as it is now.
  LocalZone();

  // Looks at the zone's file (one stat) and, if it has been replaced,
  // re-linked, rewritten, created or removed since the last look, has the
  // C library read the zone again. Returns whether it did.
  bool Follow();

 private:
  // What tells one version of the file from another without reading it.
  struct Stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    time_t modified = 0;
    time_t changed = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  Stamp Look() const;

  std::optional<std::string> tz_;  // TZ as it was at the start, if set
  std::string path_;               // the zone's file, or empty
  Stamp stamp_;
};

class SystemTimeSource final : public TimeSource {
 public:
  // Throws std::system_error when the clock cannot be read (on a system
  // whose time_t ends in 2038, after it has): no time is ever made up.
  // Looks at the zone once for each new second it reads.
  Instant Now() override;
  // The C library's conversion, kept for the last two seconds asked for: a
  // pass asks for the same second, and the next, several times. Throws
  // std::system_error when the second has no local calendar time.
  LocalTime ToLocal(std::int64_t seconds) override;

 private:
  struct Converted {
    std::int64_t seconds = 0;
    LocalTime local{};
    bool valid = false;
  };
  LocalZone zone_;
  std::optional<std::int64_t> zone_seen_at_;  // the second of the last look
  Converted converted_[2];
  int oldest_ = 0;
};

}  // namespace zendrivo::console
