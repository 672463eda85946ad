// The clock's output, written so that it never holds the clock: a write
// takes what the output takes at once, or within a patience given.
//
// On a terminal the output is a descriptor of its own, opened on the
// terminal's device and non-blocking. Setting O_NONBLOCK on standard
// output instead would change the open file description the user's shell
// shares: a clock killed by SIGKILL would leave the shell's terminal
// non-blocking. Where no such descriptor can be opened (a device without
// a name, any output that is no terminal), standard output is written as
// it is, in pieces no larger than a pipe takes at once (POSIX's least
// PIPE_BUF), each only after poll has said that the output takes more.
#pragma once

#include <cstddef>
#include <string_view>

namespace zendrivo::console {

class TerminalOutput {
 public:
  // Writes to `fd`, which stays open and is never made non-blocking.
  explicit TerminalOutput(int fd);
  ~TerminalOutput();
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;

  struct Written {
    std::size_t count = 0;
    int error = 0;  // the errno of a write that failed
  };

  // What a wait watches for room to write (POLLOUT).
  int fd() const { return fd_; }
  // Writes as much of `bytes` as the output takes now.
  Written WriteNow(std::string_view bytes) const;
  // Writes `bytes` as far as the output takes them within `patience_ms`,
  // each write of all that is left.
  Written WriteWithin(std::string_view bytes, int patience_ms) const;

 private:
  // One write of what is left, as much as fits when non-blocking; 0 bytes
  // when none fit.
  Written WriteOnce(std::string_view bytes) const;

  int fd_;
  bool own_ = false;  // a non-blocking descriptor of its own
};

}  // namespace zendrivo::console
