// What a platform supplies beneath the clock. The pure core (screen buffer,
// frame encoder, key decoder, capabilities, time strings) needs no system
// call; a platform is the thin layer that does, and it provides exactly
// these:
//
// - a Display (console/display.h): presents the 80 x 25 cells in the
//   window, places the picture (centred, fitted, or the notice), waits
//   between passes, and restores the screen on every way out;
// - a KeySource (console/key_source.h): key texts from the keyboard, or
//   bytes from a redirected input, never waiting;
// - a TimeSource (console/clock_services.h): the system clock and the local
//   calendar time of a second;
// - the process-level hooks, set up before the display takes the screen:
//   what signals (or console control events) do, and the restore that runs
//   when the process dies of one.
//
// The POSIX platform lives in console/posix/, the Windows console platform
// in console/windows/.
#pragma once

#include "console/clock_services.h"
#include "console/display.h"
#include "console/key_source.h"
