// The clock as a job of a real interactive shell (bash, dash, zsh) on a
// pseudo-terminal: started in the background, it leaves the terminal
// alone until `fg` gives it the terminal, and then shows the whole picture
// at once; stopped from outside and sent on in the background (`bg`), it
// waits quietly, and the first `fg` brings it back whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

struct Shell {
  const char* name;
  const char* path;
  std::vector<std::string> arguments;  // an interactive shell, no start-up files
};

void PrintTo(const Shell& shell, std::ostream* out) { *out << shell.name; }

// The fields of /proc/<pid>/stat after the name: the state first, then
// the parent's pid.
std::optional<std::vector<std::string>> StatFields(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  const auto name_end = stat.rfind(") ");
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream rest(stat.substr(name_end + 2));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

std::string Name(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// The clock the shell `shell` started, once there is one.
std::optional<pid_t> ClockOf(pid_t shell) {
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  while (std::chrono::steady_clock::now() < until) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const pid_t pid = std::stoi(name);
      const auto fields = StatFields(pid);
      if (fields && fields->size() > 1 && (*fields)[1] == std::to_string(shell) &&
          Name(pid) == "zendrivo") {
        return pid;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

// Whether `pid` sleeps in its wait for signals (poll), neither stopped nor
// running, as seen twice in a row before the deadline.
::testing::AssertionResult WaitsQuietly(pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  std::string state = "gone";
  int seen = 0;
  while (std::chrono::steady_clock::now() < until) {
    const auto fields = StatFields(pid);
    if (!fields || fields->empty()) break;
    state = fields->front();
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    in >> number;
    const bool polling = state == "S" && (number == SYS_poll || number == SYS_ppoll);
    seen = polling ? seen + 1 : 0;
    if (seen == 2) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return ::testing::AssertionFailure() << "not waiting quietly: state " << state;
}

// Whether `pid` has ended (and its shell has reaped it, or soon will).
bool Ends(pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  while (std::chrono::steady_clock::now() < until) {
    const auto fields = StatFields(pid);
    if (!fields || fields->empty() || fields->front() == "Z") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Whether `pid` is stopped before the deadline.
bool Stops(pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  while (std::chrono::steady_clock::now() < until) {
    const auto fields = StatFields(pid);
    if (!fields || fields->empty()) return false;
    if (fields->front() == "T") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

bool Shows(TerminalSession& session, std::string_view text) {
  return session.WaitFor(
      [&](const ScreenState& screen) {
        for (int row = 1; row <= screen.rows; ++row) {
          if (screen.RowText(row).find(text) != std::string::npos) return true;
        }
        return false;
      },
      kDeadline);
}

// What only the clock writes: the modes it sets and gives back, a cleared
// window, the kitty keyboard protocol's query.
::testing::AssertionResult NothingOfTheClock(const std::string& bytes) {
  for (const std::string_view sequence :
       {"\x1b[?25l", "\x1b[?25h", "\x1b[?7l", "\x1b[?7h", "\x1b[2J", "\x1b[?u"}) {
    if (bytes.find(sequence) != std::string::npos) {
      return ::testing::AssertionFailure() << "the clock wrote ESC" << sequence.substr(1);
    }
  }
  return ::testing::AssertionSuccess();
}

class JobControlTest : public ::testing::TestWithParam<Shell> {
 protected:
  void SetUp() override {
    if (access(GetParam().path, X_OK) != 0) GTEST_SKIP() << GetParam().path << " is not installed";
    options_.program = GetParam().path;
    options_.arguments = GetParam().arguments;
    // The clock's own environment (clock_run.h), save the faked time,
    // which is the clock's alone: it goes on its command line.
    const SessionOptions clock = ClockStoppedAt(kStoppedTime);
    for (const std::string& entry : clock.environment) {
      if (entry.starts_with("LD_PRELOAD=") || entry.starts_with("FAKETIME=")) {
        const auto equals = entry.find('=');
        command_ += entry.substr(0, equals + 1) + '\'' + entry.substr(equals + 1) + "' ";
      } else {
        options_.environment.push_back(entry);
      }
    }
    command_ += ZENDRIVO_BINARY;
    options_.environment.push_back("PS1=$ ");
    options_.environment.push_back("HOME=/nonexistent");
    options_.environment.push_back("INPUTRC=/dev/null");
    recording_.emplace(options_);
    session_.emplace(options_);
    ASSERT_TRUE(Shows(*session_, "$ ")) << "no prompt";
  }

  std::string ScreenText() const {
    std::string text;
    for (const std::string& row : session_->Screen().Text()) text += row + '\n';
    return text;
  }

  // Types a command line.
  void Enter(const std::string& line) { session_->Type(line + "\n"); }

  // Ends the clock in the foreground with Esc, and tells what the shell
  // says of its exit status.
  void EndsByEscWithStatusZero() {
    session_->PressEsc();
    ASSERT_TRUE(Ends(clock_));
    Enter("echo status=$?");
    EXPECT_TRUE(Shows(*session_, "status=0"));
    EXPECT_TRUE(session_->Screen().cursor.visible);
  }

  SessionOptions options_;
  std::string command_;  // starts the clock
  std::optional<OutputRecording> recording_;
  std::optional<TerminalSession> session_;
  pid_t clock_ = -1;
};

TEST_P(JobControlTest, StartedInTheBackgroundItWaitsForFg) {
  Enter(command_ + " &");
  const auto clock = ClockOf(session_->pid());
  ASSERT_TRUE(clock) << ScreenText();
  clock_ = *clock;
  ASSERT_TRUE(WaitsQuietly(clock_));
  // The shell's line and cursor are as the shell left them.
  EXPECT_TRUE(NothingOfTheClock(recording_->Bytes()));
  const ScreenState before = session_->Screen();
  EXPECT_TRUE(before.cursor.visible);
  EXPECT_LT(before.cursor.row, 10);

  Enter("fg");
  EXPECT_TRUE(WaitsForPicture(*session_, StoppedPicture()));
  EndsByEscWithStatusZero();
}

TEST_P(JobControlTest, StoppedFromOutsideThenBgWaitsForFg) {
  Enter(command_);
  const auto clock = ClockOf(session_->pid());
  ASSERT_TRUE(clock) << ScreenText();
  clock_ = *clock;
  ASSERT_TRUE(WaitsForPicture(*session_, StoppedPicture()));
  // Ctrl-Z is a key the clock ignores: a stop comes from outside.
  kill(clock_, SIGTSTP);
  ASSERT_TRUE(Stops(clock_));
  // The hand-back, written before the stop, seen whole.
  ASSERT_TRUE(session_->WaitFor(
      [&](const ScreenState& screen) { return screen.cursor.visible && session_->Autowrap(); },
      kDeadline));

  recording_->Clear();
  Enter("bg");
  ASSERT_TRUE(WaitsQuietly(clock_));
  EXPECT_TRUE(NothingOfTheClock(recording_->Bytes()));

  Enter("fg");
  EXPECT_TRUE(WaitsForPicture(*session_, StoppedPicture()));
  EndsByEscWithStatusZero();
}

TEST_P(JobControlTest, EndedWhileWaitingInTheBackgroundWritesNothing) {
  Enter(command_ + " &");
  const auto clock = ClockOf(session_->pid());
  ASSERT_TRUE(clock) << ScreenText();
  clock_ = *clock;
  ASSERT_TRUE(WaitsQuietly(clock_));
  kill(clock_, SIGTERM);
  EXPECT_TRUE(Ends(clock_));
  Enter("echo ended");
  EXPECT_TRUE(Shows(*session_, "ended"));
  EXPECT_TRUE(NothingOfTheClock(recording_->Bytes()));
}

INSTANTIATE_TEST_SUITE_P(
    Shells, JobControlTest,
    ::testing::Values(Shell{"Bash", "/bin/bash", {"--norc", "--noprofile", "-i"}},
                      Shell{"Dash", "/bin/dash", {"-i"}}, Shell{"Zsh", "/bin/zsh", {"-f", "-i"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace zendrivo::e2e
