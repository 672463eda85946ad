/*
 * Gets bytes out through a descriptor while bounding how long the caller is held. The constructor
 * settles once which descriptor is written, and own_ records whether it is a private one to close
 * at the end. WriteNow and WriteWithin both loop over WriteOnce, resuming at the count reached so
 * far, and stop at the first error. A short count with error 0 means that room or time ran out.
 */
#include "console/posix/terminal_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>

#include "console/posix/descriptor_wait.h"
#include "console/posix/signals.h"

namespace zendrivo::console {

namespace {

// What a pipe takes at once, on every POSIX system (_POSIX_PIPE_BUF).
constexpr std::size_t kSafePiece = 512;

// Compares the device each descriptor stands for, so two separate opens of one terminal match; a
// failed fstat counts as different.
bool SameDevice(int a, int b) {
  struct stat first {};
  struct stat second {};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_rdev == second.st_rdev;
}

// Monotonic, so that setting the system's clock cannot stretch or cut a wait.
long MillisecondsNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace

TerminalOutput::TerminalOutput(int fd) : fd_(fd) {
  if (isatty(fd) != 1) return;
  const char* name = ttyname(fd);
  if (name == nullptr) return;
  int own = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (own < 0) return;
  // A standard descriptor closed at the start stays closed: the keyboard
  // would read this one as its input.
  if (own <= STDERR_FILENO) {
    const int moved = fcntl(own, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(own);
    if (moved < 0) return;
    own = moved;
  }
  // The name was resolved afresh by open and may lead to another device; then `fd` itself stays in
  // use.
  if (!SameDevice(own, fd)) {
    close(own);
    return;
  }
  fd_ = own;
  own_ = true;
}

TerminalOutput::~TerminalOutput() {
  if (own_) close(fd_);
}

TerminalOutput::Written TerminalOutput::WriteOnce(std::string_view bytes) const {
  Written done;
  if (!own_) {
    // A blocking descriptor: only what poll says it takes, a piece at a time.
    pollfd entry{fd_, POLLOUT, 0};
    const int ready = WaitOnDescriptors(&entry, 1, 0);
    if (ready < 0) {
      if (errno != EINTR) done.error = errno;
      return done;
    }
    if (ready == 0) return done;
    bytes = bytes.substr(0, std::min(bytes.size(), kSafePiece));
    // Should the piece block after all, a stop or an ending still makes
    // it return.
    Writing(fd_);
  }
  for (;;) {
    const ssize_t written = write(fd_, bytes.data(), bytes.size());
    if (!own_) Written();
    if (written >= 0) {
      done.count = static_cast<std::size_t>(written);
      return done;
    }
    if (errno == EINTR) {
      if (!own_) Writing(fd_);
      continue;
    }
    // A full output is no error: the count stays 0.
    if (errno != EAGAIN && errno != EWOULDBLOCK) done.error = errno;
    return done;
  }
}

TerminalOutput::Written TerminalOutput::WriteNow(std::string_view bytes) const {
  Written done;
  while (done.count < bytes.size()) {
    const Written once = WriteOnce(bytes.substr(done.count));
    done.count += once.count;
    done.error = once.error;
    // Without the stop at 0 a full output would make this spin. On a shared descriptor 1200 bytes
    // go as 512, 512 and 176.
    if (once.error != 0 || once.count == 0) break;
  }
  return done;
}

TerminalOutput::Written TerminalOutput::WriteWithin(std::string_view bytes,
                                                    int patience_ms) const {
  const long start = MillisecondsNow();
  Written done;
  while (done.count < bytes.size()) {
    // Measured from the one start, so interruptions don't extend the patience: 150 ms into 200, 50
    // are left.
    const long left = patience_ms - (MillisecondsNow() - start);
    if (left <= 0) break;
    pollfd entry{fd_, POLLOUT, 0};
    const int ready = WaitOnDescriptors(&entry, 1, static_cast<int>(std::min<long>(left, INT_MAX)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      done.error = errno;
      break;
    }
    if (ready == 0) break;
    const Written once = WriteOnce(bytes.substr(done.count));
    done.count += once.count;
    done.error = once.error;
    // A count of 0 doesn't end it here: the loop polls again for the time left.
    if (once.error != 0) break;
  }
  return done;
}

}  // namespace zendrivo::console
