// The two ways the place the clock is shown can fail beneath it.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

namespace zendrivo::console {

// The terminal has gone away: hung up, or no longer the program's to use,
// as for a background job whose read fails. Nothing more can be shown on
// it or read from it, and nobody is left to tell. Whichever side notices
// it first, the display writing or the key source reading, throws this.
class TerminalGone : public std::runtime_error {
 public:
  TerminalGone() : std::runtime_error("terminal gone") {}
};

// Standard output is not a terminal and refused a write: a full disk, a
// pipe whose reader has gone. Unlike a vanished terminal, this is told on
// standard error.
class OutputFailed : public std::runtime_error {
 public:
  // `error` is the errno of the write, told as the system words it, such
  // as "No space left on device".
  explicit OutputFailed(int error)
      : std::runtime_error(std::string("cannot write to standard output: ") + std::strerror(error)),
        error_(error) {}
  int error() const { return error_; }

 private:
  int error_;
};

}  // namespace zendrivo::console
