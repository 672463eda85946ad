// The ways the terminal or console the clock runs on can fail beneath it,
// or end it, the same on every platform. Only the program's entry point
// turns them into an exit status (clock/program.h).
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

namespace zendrivo::console {

// The terminal or console has gone away: hung up, closed, or no longer the
// program's to use, as for a background job whose read fails. Nothing more
// can be shown on it or read from it, and nobody is left to tell. Whichever
// side notices it first, the display writing or the key source reading,
// throws this.
class TerminalGone : public std::runtime_error {
 public:
  TerminalGone() : std::runtime_error("terminal gone") {}
};

// Standard output is not a terminal and refused a write: a full disk, a
// pipe whose reader has gone. Unlike a vanished terminal, this is told on
// standard error, unless the reader has gone.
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

// Something outside has asked the program to end: a console's close,
// logoff or shutdown, or a terminating signal. Thrown once the terminal or
// console has been restored.
class CloseRequested : public std::runtime_error {
 public:
  // `signal` is the signal that asked, or 0 for a console's control event.
  explicit CloseRequested(int signal = 0) : std::runtime_error("asked to end"), signal_(signal) {}
  int signal() const { return signal_; }

 private:
  int signal_;
};

// A console service refused a call: an argument outside its range, or a
// console that cannot be used at all.
class RefusedCall : public std::runtime_error {
 public:
  RefusedCall() : std::runtime_error("Unzulässiger Funktionsaufruf") {}
};

// The terminal cannot show the clock, for the reason told in `what()`.
class TerminalUnsuitable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zendrivo::console
