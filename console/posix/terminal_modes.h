// The settings the clock changes on its terminal while it runs, each listed
// once beside its inverse, so that none can be set without being undone.
// The screen modes, which are bytes written, are listed beside theirs in
// console/run_model.h.
#pragma once

#include <termios.h>

#include <array>

namespace zendrivo::console {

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

// `saved` with every change applied.
termios RunningSettings(const termios& saved);

}  // namespace zendrivo::console
