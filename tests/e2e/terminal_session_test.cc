// The harness itself, on a shell command whose output is known.
#include "terminal_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace zendrivo::e2e {
namespace {

constexpr std::chrono::milliseconds kDeadline{10'000};

bool NotBefore(const timespec& later, const timespec& earlier) {
  return later.tv_sec > earlier.tv_sec ||
         (later.tv_sec == earlier.tv_sec && later.tv_nsec >= earlier.tv_nsec);
}

bool RowStartsWith(const ScreenState& screen, int row, const std::string& text) {
  return screen.RowText(row).starts_with(text);
}

bool ShowsReady(const ScreenState& screen) { return RowStartsWith(screen, 1, "ready"); }

// A program that is up once the screen shows "ready", followed by its pid.
SessionOptions ReadyThenSleep() {
  SessionOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", "printf 'ready %s.' $$; exec sleep 30"};
  return options;
}

// What ReadyThenSleep shows when the session knows the program's pid.
std::string ReadyLine(const TerminalSession& session) {
  return "ready " + std::to_string(session.pid()) + ".";
}

// Whether the program, up, has shown the pid the session knows it by.
bool ShowsItsPid(TerminalSession& session) {
  return session.WaitFor(
      [&](const ScreenState& screen) { return RowStartsWith(screen, 1, ReadyLine(session)); },
      kDeadline);
}

timespec MonotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

TEST(TerminalSessionTest, ShowsWhatTheProgramWritesAndHowItEnded) {
  std::mutex mutex;
  std::string bytes;
  std::vector<timespec> arrivals;
  SessionOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", "printf '\\033[1;31mA\\033[0;44m \\033[2;3Hx\\033[?25l'; exit 3"};
  options.columns = 10;
  options.rows = 4;
  options.on_output = [&](const OutputChunk& chunk) {
    const std::lock_guard lock(mutex);
    bytes += chunk.bytes;
    arrivals.push_back(chunk.monotonic);
  };
  const timespec started = MonotonicNow();
  TerminalSession session(options);
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(3));
  const timespec ended = MonotonicNow();

  const ScreenState screen = session.Screen();
  EXPECT_EQ(screen.rows, 4);
  EXPECT_EQ(screen.columns, 10);
  EXPECT_EQ(screen.at(1, 1).text, "A");
  EXPECT_EQ(screen.at(1, 1).style, (Style{1, kDefaultColour, true}));
  EXPECT_EQ(screen.at(1, 2).style, (Style{kDefaultColour, 4}));
  EXPECT_EQ(screen.RowText(2), "  x       ");
  EXPECT_EQ(screen.cursor.row, 2);
  EXPECT_EQ(screen.cursor.column, 4);
  EXPECT_FALSE(screen.cursor.visible);
  EXPECT_EQ(screen.pen, (Style{kDefaultColour, 4}));

  const std::lock_guard lock(mutex);
  EXPECT_EQ(bytes, "\x1b[1;31mA\x1b[0;44m \x1b[2;3Hx\x1b[?25l");
  // Stamped on the monotonic clock, as each chunk came.
  ASSERT_FALSE(arrivals.empty());
  for (const timespec& arrival : arrivals) {
    EXPECT_TRUE(NotBefore(arrival, started) && NotBefore(ended, arrival))
        << arrival.tv_sec << "." << arrival.tv_nsec;
  }
}

TEST(TerminalSessionTest, PipedInputReachesTheProgramAndItsEndIsSeen) {
  SessionOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", "read line; printf '%s' \"$line\"; read more || exit 7"};
  options.input = Input::kPipe;
  TerminalSession session(options);
  session.Send("hello\n");
  EXPECT_TRUE(session.WaitFor(
      [](const ScreenState& screen) { return screen.RowText(1).starts_with("hello"); }, kDeadline));
  EXPECT_TRUE(session.Running());
  session.CloseInput();
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(7));
}

TEST(TerminalSessionTest, ClosedInputNoCoreDumpsIgnoredAndBlockedSignalsReachTheProgram) {
  SessionOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c",
                       "[ -e /proc/self/fd/0 ] && printf open || printf closed;"
                       "printf ' core=%s ' \"$(ulimit -c)\";"
                       "printf '%s ' $(sed -n 's/^Sig\\(Ign\\|Blk\\):\\s*//p' /proc/self/status)"};
  options.input = Input::kClosed;
  options.ignored_signals = {SIGUSR2};
  options.blocked_signals = {SIGUSR1};
  TerminalSession session(options);
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  // The masks of blocked, then ignored signals: SIGUSR1 is signal 10, bit
  // 9; SIGUSR2 is 12, bit 11. Of the real-time signals, the C library keeps
  // two for itself that no program can reset, whatever the parent left on
  // them: only the standard signals 1-31 are compared.
  const std::string row = session.Screen().RowText(1);
  ASSERT_TRUE(row.starts_with("closed core=0 ")) << row;
  std::istringstream masks(row.substr(14));
  std::uint64_t blocked = 0;
  std::uint64_t ignored = 0;
  masks >> std::hex >> blocked >> ignored;
  EXPECT_EQ(blocked & 0x7fffffff, 0x200u) << row;
  EXPECT_EQ(ignored & 0x7fffffff, 0x800u) << row;
}

// Under the holder, a stop signal stops the program, and what another
// program writes to the terminal meanwhile shows.
TEST(TerminalSessionTest, AJobCanBeStoppedAndContinued) {
  SessionOptions options = ReadyThenSleep();
  options.as_job = true;
  TerminalSession session(options);
  ASSERT_TRUE(ShowsItsPid(session)) << "the program's pid, not the holder's";
  session.Signal(SIGTSTP);
  EXPECT_TRUE(session.WaitUntilStopped(kDeadline));
  EXPECT_TRUE(session.CpuTime().has_value());
  session.Scribble("scribbled\n");
  EXPECT_TRUE(session.WaitFor(
      [&](const ScreenState& screen) {
        return RowStartsWith(screen, 1, ReadyLine(session) + "scribbled");
      },
      kDeadline));
  EXPECT_EQ(session.Screen().cursor.row, 2) << "output processing turns \\n into \\r\\n";
  EXPECT_EQ(session.Screen().cursor.column, 1);
  session.Signal(SIGCONT);
  session.Signal(SIGTERM);
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::KilledBy(SIGTERM));
  EXPECT_FALSE(session.CpuTime().has_value());
}

// A hang-up sends SIGHUP to the session's leader: here, the program.
TEST(TerminalSessionTest, HangupSignalsASessionLeader) {
  TerminalSession session(ReadyThenSleep());
  ASSERT_TRUE(ShowsItsPid(session));
  session.Hangup();
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::KilledBy(SIGHUP));
  EXPECT_THROW(session.Send("x"), std::logic_error);
}

TEST(TerminalSessionTest, TakingTheTerminalMakesTheProgramABackgroundJob) {
  SessionOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c",
                       "trap 'read -r line; printf \"read=%s\" $?; exit' USR1; printf ready;"
                       "while :; do sleep 0.01; done"};
  options.as_job = true;
  options.ignored_signals = {SIGTTIN};
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitFor(ShowsReady, kDeadline));
  session.TakeTerminal();
  session.Send("typed\n");
  session.Signal(SIGUSR1);
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  // Row 1 holds "ready" and the echo of what was typed.
  const std::string row = session.Screen().RowText(2);
  EXPECT_TRUE(row.starts_with("read=")) << row;
  EXPECT_FALSE(row.starts_with("read=0")) << "a background read fails: " << row;
}

// Output arrives in pieces that may end inside a UTF-8 character.
TEST(ScreenReplayTest, ShowsCharactersSplitBetweenPieces) {
  const std::string text = "a\u2588b\u00e4\u2588";
  for (std::size_t split = 1; split < text.size(); ++split) {
    ScreenReplay replay(10, 2);
    replay.Feed(text.substr(0, split));
    replay.Feed(text.substr(split));
    EXPECT_EQ(replay.Screen().RowText(1), text + "     ") << "split after byte " << split;
  }
}

}  // namespace
}  // namespace zendrivo::e2e
