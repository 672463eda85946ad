// Preloaded into a program, sets its real-time clock: ZENDRIVO_CLOCK_AT
// holds the instant every reading of CLOCK_REALTIME gives, in seconds
// since the epoch, or "fail" for a reading that fails with EOVERFLOW, as
// glibc's clock_gettime does for an instant its time_t cannot hold (after
// 2038 with 32 bits), and as the shim does then too. Every other clock is the
// system's. Built with the program's flags, it stands in for the very
// function the program calls: clock_gettime, or __clock_gettime64 where a
// 32-bit glibc gives the program the 64-bit time_t.
#include <dlfcn.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

#if defined(__USE_TIME_BITS64) && defined(__TIMESIZE) && __TIMESIZE == 32
constexpr char kRealName[] = "__clock_gettime64";
#else
constexpr char kRealName[] = "clock_gettime";
#endif

using ClockGetTime = int (*)(clockid_t, timespec*);

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* now) noexcept {
  const char* at = std::getenv("ZENDRIVO_CLOCK_AT");
  if (clock != CLOCK_REALTIME || at == nullptr) {
    static const auto real = reinterpret_cast<ClockGetTime>(dlsym(RTLD_NEXT, kRealName));
    return real(clock, now);
  }
  const long long seconds = std::strcmp(at, "fail") == 0 ? -1 : std::strtoll(at, nullptr, 10);
  // As the C library does where time_t cannot hold the time.
  if (seconds < 0 || static_cast<time_t>(seconds) != seconds) {
    errno = EOVERFLOW;
    return -1;
  }
  now->tv_sec = static_cast<time_t>(seconds);
  now->tv_nsec = 0;
  return 0;
}
