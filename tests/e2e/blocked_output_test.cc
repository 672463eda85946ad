// Output that nobody reads: a pipe into a program that never reads it, or
// a terminal whose reader has stopped. The clock's write waits for ever,
// yet a signal still ends the clock, by that signal, with the terminal's
// settings put back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

// The clock with its standard output where nothing reads it.
class UnreadClock {
 public:
  explicit UnreadClock(bool terminal) {
    if (terminal) {
      winsize size{};
      size.ws_row = 25;
      size.ws_col = 80;
      if (openpty(&master_, &out_, nullptr, nullptr, &size) != 0) throw std::runtime_error("pty");
      in_ = dup(out_);
      tcgetattr(master_, &settings_at_start_);
    } else {
      int out[2];
      int in[2];
      if (pipe(out) != 0 || pipe(in) != 0) throw std::runtime_error("pipe");
      unread_ = out[0];
      out_ = out[1];
      // Smaller than the first picture: its write waits at once.
      fcntl(out_, F_SETPIPE_SZ, 4096);
      in_ = in[0];
      held_input_ = in[1];
    }
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
      // The terminal, as the clock's controlling terminal.
      if (terminal) {
        setsid();
        ioctl(out_, TIOCSCTTY, 0);
      }
      dup2(in_, STDIN_FILENO);
      dup2(out_, STDOUT_FILENO);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      close_range(3, ~0U, 0);
      char* const argv[] = {const_cast<char*>(ZENDRIVO_BINARY), nullptr};
      char* const envp[] = {const_cast<char*>("TERM=xterm-256color"), const_cast<char*>("TZ=UTC"),
                            nullptr};
      execve(ZENDRIVO_BINARY, argv, envp);
      _exit(127);
    }
    pid_ = child;
    close(in_);
    close(out_);
  }
  ~UnreadClock() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (const int fd : {master_, unread_, held_input_}) {
      if (fd >= 0) close(fd);
    }
  }
  UnreadClock(const UnreadClock&) = delete;
  UnreadClock& operator=(const UnreadClock&) = delete;

  pid_t pid() const { return pid_; }

  // Whether the clock sleeps in a write to its standard output, as seen
  // twice in a row.
  bool BlockedInWrite() const {
    for (int sample = 0; sample < 2; ++sample) {
      std::ifstream in("/proc/" + std::to_string(pid_) + "/syscall");
      long number = -1;
      std::string fd;
      in >> number >> fd;
      if (number != SYS_write || fd != "0x1") return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Repaints (each a full picture on a terminal) until the clock's write
  // waits, or the deadline passes.
  bool FillOutput() const {
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < until) {
      if (BlockedInWrite()) return true;
      kill(pid_, SIGWINCH);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  // How the clock ended, once it has, within the deadline.
  std::optional<Ending> WaitForExit() {
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFSIGNALED(status) ? Ending::KilledBy(WTERMSIG(status))
                                   : Ending::Exited(WEXITSTATUS(status));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }

  bool terminal() const { return master_ >= 0; }
  // Whether the restore (the cursor shown, autowrap on) is among what the
  // terminal reads once it reads again, after the clock has ended: what it
  // held unread must have been dropped for it.
  ::testing::AssertionResult RestoreArrived() const {
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    std::string rest;
    char buffer[4096];
    for (ssize_t got; (got = read(master_, buffer, sizeof buffer)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;  // EIO: all read, the clock's side is closed
      rest.append(buffer, static_cast<std::size_t>(got));
    }
    for (const std::string_view reset : {"\x1b[?25h", "\x1b[?7h"}) {
      if (rest.find(reset) == std::string::npos) {
        return ::testing::AssertionFailure()
               << "no ESC" << reset.substr(1) << " in the " << rest.size() << " bytes left";
      }
    }
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult SettingsRestored() const {
    termios now{};
    tcgetattr(master_, &now);
    if (SameSettings(now, settings_at_start_)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "before: " << Describe(settings_at_start_) << "\n  after: " << Describe(now);
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;      // the terminal's side that nobody reads
  int unread_ = -1;      // the pipe's end that nobody reads
  int held_input_ = -1;  // keeps standard input open
  int in_ = -1;
  int out_ = -1;
  termios settings_at_start_{};
};

struct BlockedCase {
  const char* name;
  bool terminal;
  int signal;
};

void PrintTo(const BlockedCase& param, std::ostream* out) { *out << param.name; }

class BlockedOutputTest : public ::testing::TestWithParam<BlockedCase> {};

TEST_P(BlockedOutputTest, SignalEndsTheClockWhileItsWriteWaits) {
  UnreadClock clock(GetParam().terminal);
  ASSERT_TRUE(clock.FillOutput()) << "the clock's output never filled up";
  kill(clock.pid(), GetParam().signal);
  EXPECT_EQ(clock.WaitForExit(), Ending::KilledBy(GetParam().signal));
  if (clock.terminal()) {
    EXPECT_TRUE(clock.SettingsRestored());
    EXPECT_TRUE(clock.RestoreArrived());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, BlockedOutputTest,
    ::testing::Values(BlockedCase{"PipeTerm", false, SIGTERM},
                      BlockedCase{"PipeInt", false, SIGINT},
                      BlockedCase{"TerminalTerm", true, SIGTERM},
                      BlockedCase{"TerminalHup", true, SIGHUP},
                      BlockedCase{"TerminalQuit", true, SIGQUIT},
                      // A crash signal's own restore never waits for ever either.
                      BlockedCase{"TerminalXfsz", true, SIGXFSZ}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace zendrivo::e2e
