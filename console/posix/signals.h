// The process-wide state that signals force, and nothing else.
//
// Handlers only record the signal and write a byte to a self-pipe, so a
// wait on WakeFd() returns as soon as one arrives. The one exception is a
// fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS,
// SIGXCPU, SIGXFSZ): its handler writes a prepared restore text, puts the
// saved terminal settings back and dies by the same signal, using
// async-signal-safe calls only, all within kFatalBudget
// (console/run_model.h). A terminal that does not take the restore whole
// has what it has not read dropped (TCOFLUSH), and the restore is written
// into the emptied queue. The replies the terminal still owes are read
// away (SetFatalRepliesOwed) before its settings go back.
//
// Every handler runs on an alternate signal stack, so that a stack
// overflow (SIGSEGV) still restores the terminal, and holds off every
// other handled signal while it runs, so that a flood of signals never
// nests handlers.
//
// Every other signal whose default action ends a process (SIGTERM, SIGHUP,
// SIGINT, SIGQUIT, but also SIGUSR1, SIGALRM, the real-time signals and the
// like) is taken as a request to end; only SIGKILL ends the program without
// the terminal put back. Their handlers do not restart an interrupted call,
// so that a write the terminal does not take returns and the request is
// taken. The same holds for the stop signals (SIGTSTP, SIGTTIN, SIGTTOU): a
// stop that a background job's own terminal call raises must not restart
// the call, which would raise it again.
//
// SIGHUP, SIGINT, SIGQUIT, SIGTERM and the stop signals stay ignored if they
// were ignored at the start (as under nohup, or for a background job of a
// shell without job control).
#pragma once

#include <termios.h>

#include <cstddef>
#include <string_view>

namespace zendrivo::console {

struct PendingSignals {
  int terminate = 0;  // the signal that asks the program to end, or 0
  bool resize = false;
  int stop = 0;            // the stop signal (SIGTSTP, SIGTTIN or SIGTTOU), or 0
  bool continued = false;  // SIGCONT
};

// Installs the handlers and the self-pipe, and unblocks every signal;
// SIGPIPE is ignored so that a write to a closed reader fails with EPIPE
// instead. Call once. Throws std::system_error, having changed nothing,
// when the pipe cannot be made (too few descriptors).
void InstallSignalHandlers();

// Readable while a signal waits to be taken.
int WakeFd();

// Between these, a write to `fd` that blocks while the output takes
// nothing: a stop or a request to end makes the write return, even one that
// comes just before the write enters the system (the descriptor is then
// made non-blocking, until Written gives it its flags back).
void Writing(int fd);
void Written();

// The signal that asks the program to end, if one has come, and whether a
// stop has come: for a writer that a signal interrupted. Taking them is
// left to TakePendingSignals.
int TerminationRequested();
bool StopRequested();

// How long a terminal's hang-up waits for the SIGHUP that goes with it: the
// system sends it right after it has hung up the terminal, so only a
// heavily loaded machine makes it late.
inline constexpr int kHangupSignalPatienceMs = 500;

// The signal that asks the program to end, as soon as one has come, for
// `patience_ms` at most (0 only looks); 0 if none came, or at once when
// SIGHUP is ignored (nohup) and `patience_ms` was for it.
int AwaitEndingSignal(int patience_ms);

// Empties the pipe; call when a wait found WakeFd() readable.
void DrainWakeFd();

// Takes the signals that arrived since the last call. No system call.
PendingSignals TakePendingSignals();

// What a fatal signal restores: `restore` written to `out_fd` as far as it
// takes bytes within kFatalBudget (WriteWhileTaken), the input of `tty_fd`
// discarded if `discard_input`, and `settings` applied to `tty_fd` (if
// `settings` is not null). The text is copied; it holds up to kLongestRestoreText bytes
// (console/run_model.h), the longest the run model makes.
void SetFatalRestore(int out_fd, std::string_view restore, int tty_fd, const termios* settings,
                     bool discard_input = false);

// How many replies to device attributes requests a fatal signal reads
// away from the terminal of SetFatalRestore before it puts the settings
// back, within what is left of kFatalBudget after the restore, so that none
// is left for the shell.
void SetFatalRepliesOwed(std::size_t count);

// Writes `bytes` to `fd` for as long as it takes them within `patience`,
// and never blocks beyond it: each write is of one byte, after a poll has
// said that `fd` takes some (or has failed). Returns 0, or the error of a
// write that failed; `written`, if given, tells how many bytes went out.
// Async-signal-safe.
int WriteWhileTaken(int fd, std::string_view bytes, int patience_ms,
                    std::size_t* written = nullptr);

// Ends the process by `signal` with its default action, as if unhandled.
[[noreturn]] void DieBySignal(int signal);

// Stops the process by the default action of `signal` (a stop signal);
// returns once continued.
void StopBySignal(int signal);

}  // namespace zendrivo::console
