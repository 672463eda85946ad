#include "console/posix/foreground.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "console/posix/descriptor_wait.h"
#include "console/posix/signals.h"

namespace zendrivo::console {

namespace {

// A terminal handed over without a continue is noticed this soon: bash and
// zsh send none to a job that runs in the background when `fg` brings it
// forward. Five looks a second cost a few microseconds each.
constexpr int kLookEveryMs = 200;

bool IsForeground(int in_fd, int out_fd) { return IsForegroundOn(in_fd) && IsForegroundOn(out_fd); }

}  // namespace

bool IsForegroundOn(int fd) {
  if (fd < 0) return true;
  // Fails (ENOTTY) for anything but the controlling terminal.
  const pid_t foreground = tcgetpgrp(fd);
  return foreground < 0 || foreground == getpgrp();
}

bool IsUncontrolledTerminal(int fd) {
  // Fails with ENOTTY for any terminal but the controlling one.
  return isatty(fd) == 1 && tcgetpgrp(fd) < 0 && errno == ENOTTY;
}

int AwaitForeground(int in_fd, int out_fd) {
  while (!IsForeground(in_fd, out_fd)) {
    pollfd wake{WakeFd(), POLLIN, 0};
    if (WaitOnDescriptors(&wake, 1, kLookEveryMs) != 0) DrainWakeFd();
    const PendingSignals pending = TakePendingSignals();
    if (pending.terminate != 0) return pending.terminate;
    if (pending.stop != 0) StopBySignal(pending.stop);
  }
  return 0;
}

}  // namespace zendrivo::console
