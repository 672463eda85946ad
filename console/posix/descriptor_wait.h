// The one wait on descriptors of the POSIX layer.
//
// It is poll(2), save where poll refuses a descriptor that is open: macOS's
// poll answers POLLNVAL for devices such as /dev/tty and /dev/null, which
// would look like a terminal that has gone. Such a descriptor is waited on
// with select(2) instead, for the events asked (POLLIN, POLLOUT); a watch
// for a hang-up alone (no event asked) is not possible there and reports
// nothing. A descriptor that is closed keeps its POLLNVAL.
//
// Async-signal-safe: poll, select and fcntl only.
#pragma once

#include <poll.h>

namespace zendrivo::console {

using PollFunction = int (*)(pollfd* fds, nfds_t count, int timeout_ms);

// As poll: the number of entries with revents set, 0 when `timeout_ms`
// (negative: no limit) passed first, -1 with errno (EINTR when a signal
// came). `poll_function` is the seam for tests.
int WaitOnDescriptors(pollfd* fds, nfds_t count, int timeout_ms,
                      PollFunction poll_function = ::poll);

}  // namespace zendrivo::console
