// A terminal that goes away while the clock runs: the clock ends, soon and
// quietly, and does not stay behind spinning on a dead terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

// Whether the session ends within the deadline; if not, how much CPU the
// program has used since `cpu_before`, to tell a spinning program from a
// sleeping one.
::testing::AssertionResult EndsAs(TerminalSession& session, const Ending& expected,
                                  std::optional<std::chrono::nanoseconds> cpu_before) {
  const std::optional<Ending> ending = session.WaitForExit(kDeadline);
  if (!ending) {
    const auto cpu_after = session.CpuTime();
    const bool stopped = session.WaitUntilStopped(std::chrono::milliseconds(0));
    auto failure = ::testing::AssertionFailure()
                   << "still there after the deadline, " << (stopped ? "stopped" : "running");
    if (cpu_before && cpu_after) {
      failure
          << ", having used "
          << std::chrono::duration_cast<std::chrono::milliseconds>(*cpu_after - *cpu_before).count()
          << " ms of CPU meanwhile";
    }
    return failure;
  }
  if (*ending != expected) {
    return ::testing::AssertionFailure() << "ended by " << *ending << ", not " << expected;
  }
  return ::testing::AssertionSuccess();
}

struct HangupCase {
  const char* name;
  bool as_job;
  Input input;
  Ending ending;
};

void PrintTo(const HangupCase& param, std::ostream* out) { *out << param.name; }

class HangupTest : public ::testing::TestWithParam<HangupCase> {};

TEST_P(HangupTest, EndsSoon) {
  SessionOptions options = ClockAt("2024-03-07 12:34:55.6");
  options.as_job = GetParam().as_job;
  options.input = GetParam().input;
  TerminalSession session(options);
  ASSERT_TRUE(WaitsForPicture(session, ClockPicture("12:34:56", "07.03.2024")));
  const auto cpu_before = session.CpuTime();
  session.Hangup();
  EXPECT_TRUE(EndsAs(session, GetParam().ending, cpu_before));
}

INSTANTIATE_TEST_SUITE_P(
    Hangups, HangupTest,
    ::testing::Values(
        // Leading the session, the clock is sent SIGHUP.
        HangupCase{"SessionLeader", false, Input::kTerminal, Ending::KilledBy(SIGHUP)},
        // Under a shell that does not pass SIGHUP on, the clock sees the
        // hang-up on its input.
        HangupCase{"JobWithoutSighup", true, Input::kTerminal, Ending::Exited(1)},
        // With its input elsewhere, only the next write shows it.
        HangupCase{"JobReadingAPipe", true, Input::kPipe, Ending::Exited(1)}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A read that fails with EIO, as it does for a background job that ignores
// SIGTTIN: the terminal is as good as gone. The clock ends without another
// byte to the terminal, and without touching its settings, which for a
// background job would stop it by SIGTTOU.
TEST(ReadErrorTest, EndsAtOnceWritingNothingMore) {
  std::atomic<std::size_t> bytes_written = 0;
  SessionOptions options = ClockStoppedAt("2024-03-07 12:34:56");
  options.as_job = true;
  options.ignored_signals = {SIGTTIN};
  options.on_output = [&](const OutputChunk& chunk) { bytes_written += chunk.bytes.size(); };
  TerminalSession session(options);
  ASSERT_TRUE(WaitsForPicture(session, ClockPicture("12:34:56", "07.03.2024")));
  // The terminal's answers to the clock's queries read: the read that
  // fails is the one of the key sent below.
  ASSERT_TRUE(session.WaitUntilInputRead(kDeadline));
  session.TakeTerminal();
  const std::size_t bytes_before = bytes_written;
  const auto cpu_before = session.CpuTime();
  // Its clock stopped, the clock writes nothing by itself; this makes it
  // read.
  session.Send("x");
  EXPECT_TRUE(EndsAs(session, Ending::Exited(1), cpu_before));
  EXPECT_EQ(bytes_written, bytes_before);
}

}  // namespace
}  // namespace zendrivo::e2e
