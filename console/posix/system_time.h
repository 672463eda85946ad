// The system's real-time clock, in the process's local time zone, which is
// followed while the clock runs.
#pragma once

#include <sys/stat.h>
#include <time.h>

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
  // Takes the zone's file as it is at `now`, the real time.
  explicit LocalZone(Instant now);

  // Looks at the zone's file (one stat) at `now`, the real time, and, if it
  // has been replaced, re-linked, rewritten, created or removed since the
  // last look, has the C library read the zone again. Returns whether it
  // did. For two seconds after a look that found a change (or the start),
  // every look reads the zone again, changed or not: a second write that
  // soon may leave the file's times as they were (a file system's clock
  // ticks coarsely, some keep whole seconds, FAT even pairs of them), and
  // its size and inode too. Only the time between looks counts, never the
  // file's times against the clock, which may be set apart (faketime).
  bool Follow(Instant now);

 private:
  // What tells one version of the file from another without reading it.
  struct Stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    friend bool operator==(const Stamp& a, const Stamp& b) {
      const auto same = [](const timespec& x, const timespec& y) {
        return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec;
      };
      return a.exists == b.exists && a.device == b.device && a.inode == b.inode &&
             a.size == b.size && same(a.modified, b.modified) && same(a.changed, b.changed);
    }
  };
  Stamp Look() const;
  // The file, as stamp_ has it, was found changed at `now`.
  void Changed(Instant now);
  // Has the C library read the zone again.
  void Reread();

  std::optional<std::string> tz_;  // TZ as it was at the start, if set
  std::string path_;               // the zone's file, or empty
  Stamp stamp_;
  // The look that found the last change, while looks still read again.
  std::optional<Instant> unsettled_since_;
};

class SystemTimeSource final : public TimeSource {
 public:
  SystemTimeSource();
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
