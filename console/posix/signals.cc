#include "console/posix/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace zendrivo::console {

namespace {

volatile sig_atomic_t g_terminate = 0;
volatile sig_atomic_t g_resize = 0;
volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_continued = 0;
int g_wake_pipe[2] = {-1, -1};

// Fatal-signal restore, prepared in advance.
char g_restore[128];
std::size_t g_restore_length = 0;
int g_restore_out_fd = -1;
int g_restore_tty_fd = -1;
termios g_restore_settings{};
volatile sig_atomic_t g_restore_settings_valid = 0;

void Wake() {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(g_wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

void OnSignal(int signal) {
  switch (signal) {
    case SIGWINCH: g_resize = 1; break;
    case SIGTSTP: g_stop = 1; break;
    case SIGCONT: g_continued = 1; break;
    default: g_terminate = signal; break;
  }
  Wake();
}

void OnFatalSignal(int signal) {
  if (g_restore_length > 0) {
    [[maybe_unused]] const ssize_t ignored = write(g_restore_out_fd, g_restore, g_restore_length);
  }
  if (g_restore_settings_valid) tcsetattr(g_restore_tty_fd, TCSANOW, &g_restore_settings);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// A standard descriptor closed at the start must stay closed, not become
// an end of the pipe: the keyboard would read the pipe. Moves `fd` above
// them.
int AboveStandardDescriptors(int fd) {
  if (fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

// What OnSignal records: the window, the stop and the continue, and every
// signal whose default action would end the process, save the fatal ones
// (and the real-time signals, where the system has them). The last three
// are not in every system.
constexpr int kRecordedSignals[] = {
    SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGWINCH,  SIGTSTP,
    SIGCONT,   SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Both ends close on exec and never block.
void MakeWakePipe() {
  if (pipe(g_wake_pipe) != 0) std::abort();
  for (int& end : g_wake_pipe) {
    end = AboveStandardDescriptors(end);
    if (end < 0 || fcntl(end, F_SETFD, FD_CLOEXEC) != 0 ||
        fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK) != 0) {
      std::abort();
    }
  }
}

}  // namespace

void InstallSignalHandlers() {
  MakeWakePipe();
  for (const int signal : kRecordedSignals) Handle(signal, OnSignal);
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) Handle(signal, OnSignal);
#endif
  for (const int signal :
       {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ}) {
    Handle(signal, OnFatalSignal);
  }
  ::signal(SIGPIPE, SIG_IGN);
  // A mask inherited from the parent would keep the handlers from ever
  // running.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

int WakeFd() { return g_wake_pipe[0]; }

void DrainWakeFd() {
  char drain[64];
  while (read(g_wake_pipe[0], drain, sizeof drain) == static_cast<ssize_t>(sizeof drain)) {
  }
}

namespace {

// True if `flag` was set, which it no longer is. A signal that comes after
// the clearing sets it again, and its byte in the pipe wakes the next wait;
// one that comes between the reading and the clearing merges with the one
// read, as the kernel merges a signal that is already pending: what the
// caller does about it (read the window size, stop, take the terminal back)
// comes after both. So no signal mask is needed around it.
bool Take(volatile sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}

}  // namespace

PendingSignals TakePendingSignals() {
  PendingSignals pending;
  pending.terminate = g_terminate;
  pending.resize = Take(g_resize);
  pending.stop = Take(g_stop);
  pending.continued = Take(g_continued);
  return pending;
}

void SetFatalRestore(int out_fd, std::string_view restore, int tty_fd, const termios* settings) {
  g_restore_settings_valid = 0;
  g_restore_length = 0;
  const std::size_t length = restore.size() < sizeof g_restore ? restore.size() : sizeof g_restore;
  // copy_n, not memcpy: an empty view may hold a null pointer.
  std::copy_n(restore.data(), length, g_restore);
  g_restore_out_fd = out_fd;
  g_restore_length = length;
  g_restore_tty_fd = tty_fd;
  if (settings != nullptr) {
    g_restore_settings = *settings;
    g_restore_settings_valid = 1;
  }
}

void DieBySignal(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  std::_Exit(128 + signal);
}

void StopBySignal() {
  ::signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  Handle(SIGTSTP, OnSignal);
}

}  // namespace zendrivo::console
