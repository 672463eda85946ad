#include "console/posix/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "console/posix/descriptor_wait.h"
#include "console/run_model.h"

namespace zendrivo::console {

namespace {

volatile sig_atomic_t g_terminate = 0;
volatile sig_atomic_t g_resize = 0;
volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_continued = 0;
int g_wake_pipe[2] = {-1, -1};

// Fatal-signal restore, prepared in advance. The handler reads the length
// first: it is published only after everything else is written, and zero
// while any of it changes.
char g_restore[64];
static_assert(sizeof g_restore >= kLongestRestoreText,
              "the longest restore text the run model makes must fit");
volatile sig_atomic_t g_restore_length = 0;
int g_restore_out_fd = -1;
int g_restore_tty_fd = -1;
termios g_restore_settings{};
volatile sig_atomic_t g_restore_settings_valid = 0;
volatile sig_atomic_t g_restore_discard_input = 0;
volatile sig_atomic_t g_restore_replies_owed = 0;

// The output a write may block on (Writing), and, once a signal has made it
// non-blocking, which it was and its flags before.
volatile sig_atomic_t g_writing_fd = -1;
int g_writing_flags = 0;
int g_nonblocking_fd = -1;
volatile sig_atomic_t g_made_nonblocking = 0;

// A write that has not yet entered the system when a stop or a request to
// end comes would block for as long as the output takes nothing: made
// non-blocking, it returns at once. The flags are read here, not at every
// write: signals are rare, writes are not.
void UnblockWrite() {
  const int fd = g_writing_fd;
  if (fd < 0 || g_made_nonblocking) return;
  const int flags = fcntl(fd, F_GETFL);
  // An output that is non-blocking already never blocks a write.
  if (flags < 0 || (flags & O_NONBLOCK) != 0) return;
  if (fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) {
    g_writing_flags = flags;
    g_nonblocking_fd = fd;
    g_made_nonblocking = 1;
  }
}

void GiveBackFlags() {
  if (!g_made_nonblocking) return;
  fcntl(g_nonblocking_fd, F_SETFL, g_writing_flags);
  g_made_nonblocking = 0;
}

void Wake() {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(g_wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

void OnSignal(int signal) {
  const int saved_errno = errno;
  switch (signal) {
    case SIGWINCH: g_resize = 1; break;
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
      g_stop = signal;
      UnblockWrite();
      break;
    case SIGCONT: g_continued = 1; break;
    default:
      g_terminate = signal;
      UnblockWrite();
      break;
  }
  Wake();
  errno = saved_errno;
}

timespec MonotonicTimespec() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

long MillisecondsSince(const timespec& start) {
  const timespec now = MonotonicTimespec();
  return static_cast<long>(now.tv_sec - start.tv_sec) * 1000 +
         (now.tv_nsec - start.tv_nsec) / 1'000'000;
}

// Counts the replies to device attributes requests in the bytes fed to it:
// each ends in "?", parameters and "c" (CSI ? 62 ; 22 c). Their start may
// have been read already, before the signal came.
class ReplyCounter {
 public:
  void Feed(char byte) {
    if (byte == '?') {
      in_reply_ = true;
    } else if (byte == 'c' && in_reply_) {
      ++count_;
      in_reply_ = false;
    } else if ((byte < '0' || byte > '9') && byte != ';') {
      in_reply_ = false;
    }
  }
  long count() const { return count_; }

 private:
  bool in_reply_ = false;
  long count_ = 0;
};

// Reads the input of `fd` away until `owed` replies have come, or the
// fatal budget that began at `start` has run out. Async-signal-safe.
void ReadAwayOwedReplies(int fd, long owed, const timespec& start) {
  ReplyCounter replies;
  char buffer[64];
  while (replies.count() < owed) {
    const long left = kFatalBudget.within.count() - MillisecondsSince(start);
    if (left <= 0) return;
    pollfd entry{fd, POLLIN, 0};
    const int ready = WaitOnDescriptors(&entry, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    // A hang-up or an error: nothing more will come.
    if (ready <= 0 || !(entry.revents & POLLIN)) return;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    for (ssize_t i = 0; i < got; ++i) replies.Feed(buffer[i]);
  }
}

void OnFatalSignal(int signal) {
  const timespec start = MonotonicTimespec();
  const auto length = static_cast<std::size_t>(g_restore_length);
  // The compiler's own fence (GCC and Clang): std::atomic_signal_fence
  // without <atomic>, whose C++20 header needs the C library's GNU
  // extensions on Linux.
  __atomic_signal_fence(__ATOMIC_ACQUIRE);
  if (length > 0) {
    const std::string_view restore(g_restore, length);
    std::size_t written = 0;
    // A terminal that is not reading holds the restore behind what it has
    // not read yet: that is dropped (only a terminal has an output queue to
    // drop), and the restore goes into the emptied queue.
    const Millis first = kFatalBudget.within - kFatalBudget.rewrite;
    if (WriteWhileTaken(g_restore_out_fd, restore, static_cast<int>(first.count()), &written) ==
            0 &&
        written < length && tcflush(g_restore_out_fd, TCOFLUSH) == 0) {
      WriteWhileTaken(g_restore_out_fd, restore, static_cast<int>(kFatalBudget.rewrite.count()));
    }
    GiveBackFlags();
    // Read before the settings go back, which would echo a reply.
    if (g_restore_replies_owed > 0) {
      ReadAwayOwedReplies(g_restore_tty_fd, g_restore_replies_owed, start);
    }
    if (g_restore_discard_input) tcflush(g_restore_tty_fd, TCIFLUSH);
    if (g_restore_settings_valid) tcsetattr(g_restore_tty_fd, TCSANOW, &g_restore_settings);
  }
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

// Every signal a handler is installed for: each handler holds off all of
// them while it runs, so that a flood of signals runs one handler after
// another instead of nesting them ever deeper.
sigset_t g_handled;

// Only the window and the continue restart an interrupted call: every
// other signal must make a blocked write return (see the header). On the
// alternate stack, a handler runs even when the stack has overflowed.
void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = g_handled;
  action.sa_flags = SA_ONSTACK | (signal == SIGWINCH || signal == SIGCONT ? SA_RESTART : 0);
  sigaction(signal, &action, nullptr);
}

// A stack of its own for the handlers: a fatal signal from a stack
// overflow finds no room on the overflowed one, and would kill the process
// before its restore. Kept for the life of the process, as a signal may
// come until its very end. Its size is the system's (SIGSTKSZ need not be
// a constant), or more.
char* g_alternate_stack = nullptr;

void UseAlternateStack() {
  constexpr std::size_t kLeast = 64 * 1024;
  const auto size = std::max(static_cast<std::size_t>(SIGSTKSZ), kLeast);
  if (g_alternate_stack == nullptr) g_alternate_stack = new char[size];
  stack_t stack{};
  stack.ss_sp = g_alternate_stack;
  stack.ss_size = size;
  stack.ss_flags = 0;
  if (sigaltstack(&stack, nullptr) != 0) std::abort();
}

bool IgnoredAtStart(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// What OnSignal records: the window, the stops and the continue, and every
// signal whose default action would end the process, save the fatal ones
// (and the real-time signals, where the system has them). The last three
// are not in every system.
constexpr int kRecordedSignals[] = {
    SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGWINCH, SIGTSTP,   SIGTTIN,
    SIGTTOU,   SIGCONT, SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM, SIGPROF,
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
// What OnFatalSignal restores the terminal for before the process dies.
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS,  SIGFPE, SIGILL,
                                 SIGTRAP, SIGSYS,  SIGXCPU, SIGXFSZ};
// Left ignored when the parent ignored them.
constexpr int kKeptIgnored[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU};

bool KeptIgnored(int signal) {
  return std::find(std::begin(kKeptIgnored), std::end(kKeptIgnored), signal) !=
             std::end(kKeptIgnored) &&
         IgnoredAtStart(signal);
}

// Both ends close on exec and never block. Too few descriptors (a low
// `ulimit -n`) is told, before anything else is set.
void MakeWakePipe() {
  const auto fail = [] {
    const int error = errno;
    for (int& end : g_wake_pipe) {
      if (end >= 0) close(end);
      end = -1;
    }
    throw std::system_error(error, std::generic_category(), "cannot make a pipe for signals");
  };
  if (pipe(g_wake_pipe) != 0) fail();
  for (int& end : g_wake_pipe) {
    end = AboveStandardDescriptors(end);
    if (end < 0 || fcntl(end, F_SETFD, FD_CLOEXEC) != 0 ||
        fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK) != 0) {
      fail();
    }
  }
}

// The flag's value if it was set, which it no longer is. A signal that
// comes after the clearing sets it again, and its byte in the pipe wakes
// the next wait; one that comes between the reading and the clearing merges
// with the one read, as the kernel merges a signal that is already
// pending: what the caller does about it (read the window size, stop, take
// the terminal back) comes after both. So no signal mask is needed around
// it.
int Take(volatile sig_atomic_t& flag) {
  const int value = flag;
  if (value != 0) flag = 0;
  return value;
}

}  // namespace

void InstallSignalHandlers() {
  MakeWakePipe();
  UseAlternateStack();
  sigemptyset(&g_handled);
  for (const int signal : kRecordedSignals) sigaddset(&g_handled, signal);
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&g_handled, signal);
#endif
  for (const int signal : kFatalSignals) sigaddset(&g_handled, signal);

  for (const int signal : kRecordedSignals) {
    if (!KeptIgnored(signal)) Handle(signal, OnSignal);
  }
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) Handle(signal, OnSignal);
#endif
  for (const int signal : kFatalSignals) Handle(signal, OnFatalSignal);
  ::signal(SIGPIPE, SIG_IGN);
  // A mask inherited from the parent would keep the handlers from ever
  // running.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

void Writing(int fd) { g_writing_fd = fd; }

void Written() {
  g_writing_fd = -1;
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
  GiveBackFlags();
}

int WakeFd() { return g_wake_pipe[0]; }

int TerminationRequested() { return g_terminate; }

bool StopRequested() { return g_stop != 0; }

int AwaitEndingSignal(int patience_ms) {
  if (g_terminate != 0 || patience_ms <= 0 || KeptIgnored(SIGHUP)) return g_terminate;
  const timespec start = MonotonicTimespec();
  for (long left = patience_ms; g_terminate == 0 && left > 0;
       left = patience_ms - MillisecondsSince(start)) {
    pollfd wake{g_wake_pipe[0], POLLIN, 0};
    if (WaitOnDescriptors(&wake, 1, static_cast<int>(left)) > 0) DrainWakeFd();
  }
  return g_terminate;
}

void DrainWakeFd() {
  char drain[64];
  while (read(g_wake_pipe[0], drain, sizeof drain) == static_cast<ssize_t>(sizeof drain)) {
  }
}

PendingSignals TakePendingSignals() {
  PendingSignals pending;
  pending.terminate = g_terminate;
  pending.resize = Take(g_resize) != 0;
  pending.stop = Take(g_stop);
  pending.continued = Take(g_continued) != 0;
  return pending;
}

void SetFatalRestore(int out_fd, std::string_view restore, int tty_fd, const termios* settings,
                     bool discard_input) {
  g_restore_length = 0;
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
  // The model's restore texts fit by construction (kLongestRestoreText); a
  // longer one is cut rather than written past the buffer.
  const std::size_t length = restore.size() < sizeof g_restore ? restore.size() : sizeof g_restore;
  // copy_n, not memcpy: an empty view may hold a null pointer.
  std::copy_n(restore.data(), length, g_restore);
  g_restore_out_fd = out_fd;
  g_restore_tty_fd = tty_fd;
  g_restore_discard_input = discard_input ? 1 : 0;
  g_restore_settings_valid = settings != nullptr ? 1 : 0;
  if (settings != nullptr) g_restore_settings = *settings;
  // Published last: a handler that sees the length sees all the rest.
  __atomic_signal_fence(__ATOMIC_RELEASE);
  g_restore_length = static_cast<sig_atomic_t>(length);
}

void SetFatalRepliesOwed(std::size_t count) {
  // More than a handful never go out at once: the count stays small.
  constexpr std::size_t kMost = 1000;
  g_restore_replies_owed = static_cast<sig_atomic_t>(count < kMost ? count : kMost);
}

int WriteWhileTaken(int fd, std::string_view bytes, int patience_ms, std::size_t* written_out) {
  const timespec start = MonotonicTimespec();
  std::size_t done = 0;
  std::size_t ignored = 0;
  std::size_t& reported = written_out != nullptr ? *written_out : ignored;
  reported = 0;
  while (done < bytes.size()) {
    const long left = patience_ms - MillisecondsSince(start);
    if (left <= 0) return 0;
    pollfd entry{fd, POLLOUT, 0};
    const int ready = WaitOnDescriptors(&entry, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return errno;
    if (ready == 0) return 0;
    // One byte, since a descriptor that takes some may not take more, and
    // a blocking write would wait for the rest. One that has failed fails
    // the write at once, telling why.
    const ssize_t written = write(fd, bytes.data() + done, 1);
    if (written == 1) {
      reported = ++done;
    } else if (written < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      return errno;
    }
  }
  return 0;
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

void StopBySignal(int signal) {
  ::signal(signal, SIG_DFL);
  raise(signal);
  Handle(signal, OnSignal);
}

}  // namespace zendrivo::console
