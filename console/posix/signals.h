// The process-wide state that signals force, and nothing else.
//
// Handlers only record the signal and write a byte to a self-pipe, so a
// wait on WakeFd() returns as soon as one arrives. The one exception is a
// fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS,
// SIGXCPU, SIGXFSZ): its handler writes a prepared restore text, puts the
// saved terminal settings back and dies by the same signal, using
// async-signal-safe calls only.
//
// Every other signal whose default action ends a process (SIGTERM, SIGHUP,
// SIGINT, SIGQUIT, but also SIGUSR1, SIGALRM, the real-time signals and the
// like) is taken as a request to end; only SIGKILL ends the program without
// the terminal put back.
#pragma once

#include <termios.h>

#include <string_view>

namespace zendrivo::console {

struct PendingSignals {
  int terminate = 0;  // the signal that asks the program to end, or 0
  bool resize = false;
  bool stop = false;       // SIGTSTP
  bool continued = false;  // SIGCONT
};

// Installs the handlers and the self-pipe, and unblocks every signal;
// SIGPIPE is ignored so that a write to a closed reader fails with EPIPE
// instead. Call once.
void InstallSignalHandlers();

// Readable while a signal waits to be taken.
int WakeFd();

// Empties the pipe; call when a wait found WakeFd() readable.
void DrainWakeFd();

// Takes the signals that arrived since the last call. No system call.
PendingSignals TakePendingSignals();

// What a fatal signal restores: `restore` written to `out_fd`, `settings`
// applied to `tty_fd` (if `settings` is not null). The text is copied.
void SetFatalRestore(int out_fd, std::string_view restore, int tty_fd, const termios* settings);

// Ends the process by `signal` with its default action, as if unhandled.
[[noreturn]] void DieBySignal(int signal);

// Stops the process by SIGTSTP's default action; returns once continued.
void StopBySignal();

}  // namespace zendrivo::console
