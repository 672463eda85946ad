// The modes the clock sets on its terminal while it runs, each listed once
// beside its inverse. What the clock writes on entering and on every way
// out (the fatal-signal restore included) is made from these lists alone,
// so that no mode can be set without being undone.
#pragma once

#include <termios.h>

#include <array>
#include <string>
#include <string_view>

namespace zendrivo::console {

// A mode of the terminal's screen: the sequence that sets it and the one
// that puts back the terminal's usual state.
struct ScreenMode {
  std::string_view set;
  std::string_view reset;
};

inline constexpr std::array<ScreenMode, 2> kScreenModes = {{
    {"\x1b[?25l", "\x1b[?25h"},  // the cursor hidden, shown again
    {"\x1b[?7l", "\x1b[?7h"},    // autowrap off, on again
}};

// A change of the terminal's settings: flags cleared and set in one field.
// Its inverse is the field's value before the clock started, which the
// clock saves and puts back whole, with the control characters (VMIN and
// VTIME: each read returns as soon as a byte is there).
struct SettingsChange {
  tcflag_t termios::*field;
  tcflag_t cleared;
  tcflag_t set;
};

// No echo, no line editing, no signals from keys (Ctrl-C, Ctrl-\, Ctrl-Z),
// no flow control (Ctrl-S), and input bytes as they come: no translation
// of CR, no stripping, a break ignored.
inline constexpr std::array<SettingsChange, 2> kSettingsChanges = {{
    {&termios::c_lflag, ECHO | ICANON | ISIG | IEXTEN, 0},
    {&termios::c_iflag, IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP, IGNBRK},
}};

// Every screen mode set, in order.
std::string EnterScreenModesText();
// Every screen mode reset, in the reverse order.
std::string ResetScreenModesText();

// `saved` with every change applied.
termios RunningSettings(const termios& saved);

}  // namespace zendrivo::console
