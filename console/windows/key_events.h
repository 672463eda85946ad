// The key text of a Windows console key event, as a pure function.
//
// The console reports each key as an event with its virtual-key code, the
// PC scan code and the character typed, if any. A key-down with a character
// is that character (in code page 437); Esc is code 27 whatever character
// the console gives it. A key without a character (function, cursor and
// editing keys) and an Alt combination give code 0 and the scan code, as
// the PC's keyboard does. Releases, modifier keys pressed alone, Ctrl-Break
// and characters outside code page 437 give no key text.
#pragma once

#include <cstdint>
#include <string>

namespace zendrivo::console {

struct KeyEvent {
  bool key_down = true;
  std::uint16_t virtual_key = 0;
  std::uint16_t scan_code = 0;
  char16_t character = 0;
  std::uint32_t control_keys = 0;  // the console's dwControlKeyState
};

// The key text, or the empty text when the event is no keystroke.
std::string KeyTextFor(const KeyEvent& event);

}  // namespace zendrivo::console
