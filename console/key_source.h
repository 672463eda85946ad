// What the clock loop needs of a keyboard.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace zendrivo::console {

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Removes and returns one key text, or the empty text when none waits.
  // Never waits. Throws TerminalGone (console/terminal_errors.h) once the
  // terminal it reads has gone away.
  virtual std::string PollKey() = 0;
  // True once a redirected input has come to its end. Nothing more will
  // come.
  virtual bool Ended() const = 0;
  // How soon PollKey may have a key without any new input: zero when input
  // is already buffered, the rest of the Esc timeout while an escape
  // sequence is incomplete, nullopt when only new input can make a key.
  virtual std::optional<std::chrono::nanoseconds> UntilKeyMayBeReady() const = 0;
};

}  // namespace zendrivo::console
