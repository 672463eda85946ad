// The floor of what an idle clock costs: a program that does only what one
// must. It waits on the keyboard until the next half-second mark, reads the
// local time (the system clock, and the C library's conversion to the time
// zone: what a clock shows) and writes as many bytes as the clock writes
// for a redraw, once a second; it reads what comes in and ends at the end of its input, or by a
// signal. No terminal modes, no decoding, no picture, no signal handling,
// no library beyond the C one.
//
//   zendrivo_floor BYTES_PER_REDRAW
#include <poll.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr long kNanosPerSecond = 1'000'000'000;

long long NowNanos() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

// The next half-second mark after `now`.
long long NextMark(long long now) {
  const long long half = kNanosPerSecond / 2;
  const long long second = now / kNanosPerSecond * kNanosPerSecond;
  return now < second + half ? second + half : second + kNanosPerSecond + half;
}

}  // namespace

int main(int argc, char** argv) {
  const long size = argc == 2 ? strtol(argv[1], nullptr, 10) : 0;
  if (size < 4 || size > 65536) return 2;
  // A move home, then the same character over and over: the digit of the
  // second, so that every redraw changes what the terminal shows.
  char* redraw = static_cast<char*>(malloc(static_cast<size_t>(size)));
  if (redraw == nullptr) return 1;
  redraw[0] = '\x1b';
  redraw[1] = '[';
  redraw[2] = 'H';
  long long mark = NextMark(NowNanos());
  for (long k = 3; k < size; ++k) redraw[k] = '0';
  if (write(STDOUT_FILENO, redraw, static_cast<size_t>(size)) < 0) return 1;
  for (;;) {
    const long long left = mark - NowNanos();
    if (left <= 0) {
      const time_t second = static_cast<time_t>(mark / kNanosPerSecond);
      tm local{};
      localtime_r(&second, &local);
      const char digit = static_cast<char>('0' + local.tm_sec % 10);
      for (long k = 3; k < size; ++k) redraw[k] = digit;
      if (write(STDOUT_FILENO, redraw, static_cast<size_t>(size)) < 0) return 1;
      mark = NextMark(NowNanos());
      continue;
    }
    // The same wait as the clock's: whole milliseconds, rounded up, less
    // the kernel's slack of a thousandth.
    const long long asked = left - left / 1001;
    pollfd keyboard{STDIN_FILENO, POLLIN, 0};
    if (poll(&keyboard, 1, static_cast<int>((asked + 999'999) / 1'000'000)) > 0) {
      char byte = 0;
      if (read(STDIN_FILENO, &byte, 1) != 1) return 0;
    }
  }
}
