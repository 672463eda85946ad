// Whether the clock is the terminal's foreground job, and the wait until
// it is.
//
// A job in the background may read a terminal's settings and size, but
// setting them stops it (SIGTTOU), and what it writes lands in the middle
// of the shell's screen. So the clock touches its terminal only as the
// foreground job: started in the background (`zendrivo &`), or continued
// there (`bg`), it waits quietly until the shell gives it the terminal
// (`fg`), and then takes it and draws the whole picture at once.
#pragma once

namespace zendrivo::console {

// False only when `fd` is this process's controlling terminal and another
// process group is its foreground job. Any other descriptor (a pipe, a
// file, a terminal that is not the controlling one, a closed one) puts no
// job control on the clock.
bool IsForegroundOn(int fd);

// Whether `fd` is a terminal, but not this process's controlling terminal
// (or the process has none, as under setsid): no job control keeps the
// clock and a shell on it apart.
bool IsUncontrolledTerminal(int fd);

// Returns 0 at once, or as soon as the process is the foreground job on
// both `in_fd` and `out_fd` (IsForegroundOn); meanwhile neither is
// touched. The wait wakes for signals (the continue a shell sends with the
// terminal) and looks five times a second for a terminal handed over
// without one. A stop that comes meanwhile stops the process, as nothing
// of the terminal is held; a window change or a continue is taken and
// forgotten, as the caller reads the window and draws in full afterwards.
// A signal that asks the program to end returns that signal (it stays
// pending for TerminationRequested).
int AwaitForeground(int in_fd, int out_fd);

}  // namespace zendrivo::console
