// Output that nobody reads: a pipe into a program that never reads it, or
// a terminal whose reader has stopped. The clock never waits in a write:
// a signal still ends it, by that signal, and Esc ends it, with the
// terminal's settings put back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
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

// Where the clock's standard output goes, which nobody reads.
enum class Unread { kTerminal, kPipe, kPipeFromTerminal };

// The clock with its standard output where nothing reads it.
class UnreadClock {
 public:
  explicit UnreadClock(Unread output) {
    if (output != Unread::kPipe) {
      winsize size{};
      size.ws_row = 25;
      size.ws_col = 80;
      if (openpty(&master_, &out_, nullptr, nullptr, &size) != 0) throw std::runtime_error("pty");
      in_ = dup(out_);
      tcgetattr(master_, &settings_at_start_);
    }
    if (output != Unread::kTerminal) {
      int out[2];
      if (pipe(out) != 0) throw std::runtime_error("pipe");
      if (out_ >= 0) close(out_);
      unread_ = out[0];
      out_ = out[1];
      // Smaller than the first picture: it fills at once.
      fcntl(out_, F_SETPIPE_SZ, 4096);
    }
    if (output == Unread::kPipe) {
      int in[2];
      if (pipe(in) != 0) throw std::runtime_error("pipe");
      in_ = in[0];
      held_input_ = in[1];
    }
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
      // The terminal, as the clock's controlling terminal.
      if (output != Unread::kPipe) {
        setsid();
        ioctl(in_, TIOCSCTTY, 0);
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

  // Whether the clock sleeps in a write, as seen now.
  bool InWrite() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/syscall");
    long number = -1;
    in >> number;
    return number == SYS_write;
  }

  // What waits unread for the reader nobody is.
  int UnreadBytes() const {
    int count = 0;
    ioctl(unread_ >= 0 ? unread_ : master_, FIONREAD, &count);
    return count;
  }

  // Repaints (each a full picture on a terminal) until the output holds
  // no more, or the deadline passes.
  bool FillOutput() const {
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    int before = -1;
    while (std::chrono::steady_clock::now() < until) {
      kill(pid_, SIGWINCH);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const int now = UnreadBytes();
      if (now > 0 && now == before) return true;
      before = now;
    }
    return false;
  }

  // Types `bytes` on the terminal the clock reads.
  void Type(std::string_view bytes) const {
    [[maybe_unused]] const ssize_t ignored = write(master_, bytes.data(), bytes.size());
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
  Unread output;
  int signal;
};

void PrintTo(const BlockedCase& param, std::ostream* out) { *out << param.name; }

class BlockedOutputTest : public ::testing::TestWithParam<BlockedCase> {};

TEST_P(BlockedOutputTest, SignalEndsTheClockWhileItsOutputIsFull) {
  UnreadClock clock(GetParam().output);
  ASSERT_TRUE(clock.FillOutput()) << "the clock's output never filled up";
  EXPECT_FALSE(clock.InWrite()) << "the clock waits in a write";
  kill(clock.pid(), GetParam().signal);
  EXPECT_EQ(clock.WaitForExit(), Ending::KilledBy(GetParam().signal));
  if (clock.terminal()) {
    EXPECT_TRUE(clock.SettingsRestored());
    EXPECT_TRUE(clock.RestoreArrived());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, BlockedOutputTest,
    ::testing::Values(BlockedCase{"PipeTerm", Unread::kPipe, SIGTERM},
                      BlockedCase{"PipeInt", Unread::kPipe, SIGINT},
                      BlockedCase{"TerminalTerm", Unread::kTerminal, SIGTERM},
                      BlockedCase{"TerminalHup", Unread::kTerminal, SIGHUP},
                      BlockedCase{"TerminalQuit", Unread::kTerminal, SIGQUIT},
                      // A crash signal's own restore never waits for ever either.
                      BlockedCase{"TerminalXfsz", Unread::kTerminal, SIGXFSZ}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// `zendrivo | sleep 1000`: the keys are heard all the same.
TEST(BlockedOutputTest, EscEndsTheClockWhosePipeNobodyReads) {
  UnreadClock clock(Unread::kPipeFromTerminal);
  ASSERT_TRUE(clock.FillOutput()) << "the clock's output never filled up";
  clock.Type("\x1b");
  EXPECT_EQ(clock.WaitForExit(), Ending::Exited(0));
  EXPECT_TRUE(clock.SettingsRestored());
}

// A terminal that has stopped reading: Esc ends the clock, and the restore
// is what the terminal finds when it reads again.
TEST(BlockedOutputTest, EscEndsTheClockWhoseTerminalHasStoppedReading) {
  UnreadClock clock(Unread::kTerminal);
  ASSERT_TRUE(clock.FillOutput()) << "the clock's output never filled up";
  clock.Type("\x1b");
  EXPECT_EQ(clock.WaitForExit(), Ending::Exited(0));
  EXPECT_TRUE(clock.SettingsRestored());
  EXPECT_TRUE(clock.RestoreArrived());
}

}  // namespace
}  // namespace zendrivo::e2e
