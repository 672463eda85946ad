// The whole program over a platform: the command line, then the clock on
// the terminal, and every way out of it as an exit status. The one place
// where outcomes become statuses:
//
// - 0: a help or version text printed, or the clock ended by Esc or by the
//   end of a redirected input;
// - 2: a wrong command line, told on standard error;
// - 1, told on standard error: a terminal that cannot show the clock, a
//   failed write to an output that is not a terminal, a system clock that
//   cannot be read, a start-up that could not get what it needs (such as
//   descriptors), any other failure, each as "zendrivo: <what>"; a refused
//   call as "Unzulässiger Funktionsaufruf";
// - 1, quietly: a terminal or console that has gone away;
// - the platform's own end, by SIGPIPE, when the reader of standard output
//   has gone, and by the signal or control event that asked the program
//   to end.
//
// The terminal is restored before anything is told.
#pragma once

#include <string_view>
#include <vector>

#include "console/platform.h"

namespace zendrivo::clock {

// `arguments` are those after the program's name. Returns the exit status.
int RunProgram(console::Platform& platform, const std::vector<std::string_view>& arguments);

}  // namespace zendrivo::clock
