/*
 * Asks the given poll function first and returns its answer unless an open descriptor came back
 * refused. A second pass then puts those entries to select and writes its findings into their
 * revents, so the caller reads one poll-like result.
 */
#include "console/posix/descriptor_wait.h"

#include <fcntl.h>
#include <sys/select.h>

namespace zendrivo::console {

namespace {

// A descriptor at or above FD_SETSIZE keeps its POLLNVAL, as FD_SET would write outside the set.
bool RefusedButOpen(const pollfd& entry) {
  return (entry.revents & POLLNVAL) != 0 && entry.fd >= 0 && entry.fd < FD_SETSIZE &&
         fcntl(entry.fd, F_GETFD) != -1;
}

}  // namespace

int WaitOnDescriptors(pollfd* fds, nfds_t count, int timeout_ms, PollFunction poll_function) {
  const int ready = poll_function(fds, count, timeout_ms);
  if (ready <= 0) return ready;
  bool refused = false;
  bool others_ready = false;
  for (nfds_t i = 0; i < count; ++i) {
    if (RefusedButOpen(fds[i])) {
      refused = true;
    } else if (fds[i].revents != 0) {
      others_ready = true;
    }
  }
  if (!refused) return ready;

  // select for the refused ones; it waits only if nothing else is ready.
  fd_set readable;
  fd_set writable;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  int highest = -1;
  for (nfds_t i = 0; i < count; ++i) {
    pollfd& entry = fds[i];
    if (!RefusedButOpen(entry)) continue;
    if (entry.events & POLLIN) FD_SET(entry.fd, &readable);
    if (entry.events & POLLOUT) FD_SET(entry.fd, &writable);
    if (entry.events & (POLLIN | POLLOUT)) highest = entry.fd > highest ? entry.fd : highest;
    // Marked for the loop below, which sets what select found.
    entry.revents = -1;
  }
  timeval span{};
  timeval* limit = nullptr;
  if (others_ready || timeout_ms >= 0) {
    // The refusal made poll return at once, so the whole timeout is still unspent: 1500 ms becomes
    // 1 s and 500000 us.
    const int ms = others_ready ? 0 : timeout_ms;
    span.tv_sec = ms / 1000;
    span.tv_usec = static_cast<decltype(span.tv_usec)>((ms % 1000) * 1000);
    limit = &span;
  }
  // With no descriptor to watch, the wait is the time alone.
  if (select(highest + 1, &readable, &writable, nullptr, limit) < 0) return -1;
  // Counted afresh, since poll counted the refused entries too: of two, one readable and one
  // refused without input, the answer is 1.
  int answered = 0;
  for (nfds_t i = 0; i < count; ++i) {
    pollfd& entry = fds[i];
    if (entry.revents == -1) {
      entry.revents = 0;
      if ((entry.events & POLLIN) && FD_ISSET(entry.fd, &readable)) entry.revents |= POLLIN;
      if ((entry.events & POLLOUT) && FD_ISSET(entry.fd, &writable)) entry.revents |= POLLOUT;
    }
    if (entry.revents != 0) ++answered;
  }
  return answered;
}

}  // namespace zendrivo::console
