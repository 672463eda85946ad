// The clock: start-up, then one pass after the other until Esc.
//
// A pass reads the time string; when it differs from the one shown, the
// digits and the date line are drawn anew, and the window's grid, in the
// form its size takes, is drawn from them and presented; a window whose
// size has changed is drawn anew too. Then the keyboard
// is polled exactly once: Esc, or the end of the input, ends the loop, and
// any other key is dropped. The first pass always draws, so the complete
// picture is shown before the first key is read.
//
// Between passes the loop does not spin: when no key was read it waits on
// the display until input arrives, the time string may next change, a
// pending Esc is decided, or a signal comes. After a key it waits for no
// time at all, which still lets the display take the signals that came.
#pragma once

#include "console/clock_services.h"
#include "console/display.h"
#include "console/key_source.h"
#include "console/screen.h"

namespace zendrivo::clock {

// Returns when the clock has ended normally; the screen's cursor is then at
// row 23, column 1.
// `fill`: a large window is filled with the digits (--fill).
void RunClock(console::Screen& screen, console::ClockServices& clock, console::KeySource& keyboard,
              console::Display& display, bool fill = false);

}  // namespace zendrivo::clock
