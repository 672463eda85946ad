// The keyboard on standard input.
//
// From a console, each poll takes the waiting input events until it finds a
// keystroke (KeyTextFor); releases, resizes, focus and mouse events are
// dropped on the way, so the input handle is signalled again only by new
// events. From anything else (a pipe, a file, the NUL device), each poll
// returns the next byte undecoded, and the end of the input ends it. A
// reader thread waits on such an input, since Windows cannot wait on a pipe
// or poll it: the poll itself never waits.
//
// A console that has gone away (its input can no longer be read) is never
// read again: PollKey throws TerminalGone, then and on every later call.
#pragma once

#include <windows.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "console/key_source.h"

namespace zendrivo::console {

class Keyboard final : public KeySource {
 public:
  // `input` is read, never closed; null or invalid is an input that has
  // ended.
  explicit Keyboard(HANDLE input);
  ~Keyboard() override;
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  std::string PollKey() override;
  bool Ended() const override;
  std::optional<std::chrono::nanoseconds> UntilKeyMayBeReady() const override;

  // Signalled while input may be waiting: what a wait for a key waits on.
  HANDLE ReadyHandle() const;

 private:
  struct Redirected;

  HANDLE input_;
  bool is_console_ = false;
  bool ended_ = false;
  bool gone_ = false;
  std::shared_ptr<Redirected> redirected_;  // shared with its reader thread
};

}  // namespace zendrivo::console
