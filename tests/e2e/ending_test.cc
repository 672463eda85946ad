// The ways the clock ends: Esc, the end of redirected input, signals. Each
// leaves the terminal as it was before.
#include <gtest/gtest.h>
#include <signal.h>

#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

constexpr char kStart[] = "2024-03-07 12:34:55.6";

// What can be on the screen within the first second or two from kStart.
const std::vector<Picture>& EarlyPictures() {
  static const std::vector<Picture> pictures = {ClockPicture("12:34:56", "07.03.2024"),
                                                ClockPicture("12:34:57", "07.03.2024")};
  return pictures;
}

struct WindowSize {
  int columns;
  int rows;
};

void PrintTo(const WindowSize& size, std::ostream* out) {
  *out << size.columns << "x" << size.rows;
}

class EscTest : public ::testing::TestWithParam<WindowSize> {};

TEST_P(EscTest, LoneEscEndsLeavingThePictureAndTheCursorUnderIt) {
  TerminalSession session(ClockAt(kStart, GetParam().columns, GetParam().rows));
  ASSERT_TRUE(WaitsForPicture(session, EarlyPictures().front()));
  EXPECT_FALSE(SameSettings(session.Settings(), session.SettingsAtStart())) << "raw while it runs";
  EXPECT_FALSE(session.Screen().cursor.visible);
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  const ScreenState screen = session.Screen();
  EXPECT_TRUE(ShowsOneOf(screen, EarlyPictures()));
  EXPECT_EQ(screen.cursor.row, PictureTop(screen) + 23);
  EXPECT_EQ(screen.cursor.column, PictureLeft(screen) + 1);
  EXPECT_TRUE(Restored(session));
}

INSTANTIATE_TEST_SUITE_P(Windows, EscTest,
                         ::testing::Values(WindowSize{80, 25}, WindowSize{120, 40}),
                         [](const auto& param_info) {
                           return std::to_string(param_info.param.columns) + "x" +
                                  std::to_string(param_info.param.rows);
                         });

TEST(EscTest, KeysTypedAheadWithEscLastEndAfterOneCompletePicture) {
  SessionOptions options = ClockAt(kStart);
  options.queued_input = "abc\x1b";
  TerminalSession session(options);
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  EXPECT_TRUE(ShowsOneOf(session.Screen(), EarlyPictures()));
  EXPECT_TRUE(Restored(session));
}

struct InputCase {
  const char* name;
  Input input;
  const char* contents;
  bool closed;
};

void PrintTo(const InputCase& param, std::ostream* out) { *out << param.name; }

class RedirectedInputTest : public ::testing::TestWithParam<InputCase> {};

TEST_P(RedirectedInputTest, EndsWithStatusZeroAfterOneCompletePicture) {
  SessionOptions options = ClockAt(kStart);
  options.input = GetParam().input;
  options.queued_input = GetParam().contents;
  options.close_input = GetParam().closed;
  TerminalSession session(options);
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  const ScreenState screen = session.Screen();
  EXPECT_TRUE(ShowsOneOf(screen, EarlyPictures()));
  EXPECT_EQ(screen.cursor.row, 23);
  EXPECT_EQ(screen.cursor.column, 1);
  EXPECT_TRUE(Restored(session));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RedirectedInputTest,
    ::testing::Values(InputCase{"PipeWithTextThenClosed", Input::kPipe, "abc", true},
                      InputCase{"DevNull", Input::kDevNull, "", false},
                      // Left open: the Esc byte, not the end, ends it.
                      InputCase{"PipeHoldingEsc", Input::kPipe, "\x1b", false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// No descriptor at all: nothing to read. On the real clock, as libfaketime
// would take the free descriptor 0 for a file of its own.
TEST(RedirectedInputTest, ClosedInputEndsWithStatusZeroAfterOneCompletePicture) {
  const std::vector<Picture> pictures = PicturesFrom(std::time(nullptr), 12);
  SessionOptions options = RealClock();
  options.input = Input::kClosed;
  TerminalSession session(options);
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  EXPECT_TRUE(ShowsOneOf(session.Screen(), pictures));
  EXPECT_TRUE(Restored(session));
}

TEST(RedirectedInputTest, OpenEmptyPipeKeepsTheClockRunningUntilClosed) {
  SessionOptions options = ClockAt(kStart);
  options.input = Input::kPipe;
  TerminalSession session(options);
  ASSERT_TRUE(WaitsForPicture(session, ClockPicture("12:34:56", "07.03.2024")));
  ASSERT_TRUE(WaitsForPicture(session, ClockPicture("12:34:57", "07.03.2024")));
  EXPECT_TRUE(session.Running());
  session.CloseInput();
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
}

// Input from a pipe, the screen a terminal: keys typed there are neither
// echoed onto the picture nor turned into signals, and the clock ends at
// the end of its input.
TEST(RedirectedInputTest, KeysTypedOnTheScreensTerminalAreNotEchoedNorSignals) {
  SessionOptions options = ClockStoppedAt(kStoppedTime);
  options.input = Input::kPipe;
  TerminalSession session(options);
  ASSERT_TRUE(WaitsForPicture(session, StoppedPicture()));
  const termios running = session.Settings();
  EXPECT_EQ(running.c_lflag & (ECHO | ICANON | ISIG), 0u) << "raw while it runs";
  session.Type("d\x03\x1c\x1a");
  session.CloseInput();
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  const ScreenState screen = session.Screen();
  EXPECT_TRUE(ShowsOneOf(screen, {StoppedPicture()})) << "nothing echoed";
  EXPECT_EQ(screen.cursor.row, 23);
  EXPECT_EQ(screen.cursor.column, 1);
  EXPECT_TRUE(Restored(session));
}

class SignalTest : public ::testing::TestWithParam<int> {};

// Sent by another process with kill(): whatever the signal, the terminal is
// put back before the program dies by it, as the exit status shows.
TEST_P(SignalTest, EndsByTheSignalWithTheTerminalRestored) {
  TerminalSession session(ClockAt(kStart));
  ASSERT_TRUE(WaitsForPicture(session, EarlyPictures().front()));
  session.Signal(GetParam());
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::KilledBy(GetParam()));
  EXPECT_TRUE(Restored(session));
}

// No program can catch SIGKILL: the terminal stays as the last frame left
// it, which is as the exit leaves it but for the settings and the cursor's
// visibility.
TEST(SignalTest, KilledClockLeavesColoursResetAndTheCursorUnderThePicture) {
  TerminalSession session(ClockStoppedAt(kStoppedTime));
  ASSERT_TRUE(WaitsForPicture(session, StoppedPicture()));
  session.Signal(SIGKILL);
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::KilledBy(SIGKILL));
  const ScreenState screen = session.Screen();
  EXPECT_TRUE(ShowsOneOf(screen, {StoppedPicture()}));
  EXPECT_TRUE(screen.pen == Style{})
      << "foreground " << screen.pen.foreground << ", background " << screen.pen.background;
  EXPECT_EQ(screen.cursor.row, 23);
  EXPECT_EQ(screen.cursor.column, 1);
}

// Signals ignored by the parent, as under nohup or for a background job of
// a shell without job control, stay ignored: the clock runs on.
TEST(SignalTest, SignalsIgnoredAtTheStartStayIgnored) {
  SessionOptions options = ClockStoppedAt(kStoppedTime);
  options.ignored_signals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
  TerminalSession session(options);
  ASSERT_TRUE(WaitsForPicture(session, StoppedPicture()));
  for (const int signal : options.ignored_signals) session.Signal(signal);
  // Answered in the same pass as any of them, had they been heard.
  session.Resize(100, 30);
  EXPECT_TRUE(WaitsForPicture(session, StoppedPicture())) << "centred in the larger window";
  ASSERT_TRUE(session.Running());
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  EXPECT_TRUE(Restored(session));
}

std::string SignalName(int signal) {
  if (signal == SIGRTMIN) return "RTMIN";
  if (signal == SIGRTMAX) return "RTMAX";
  return sigabbrev_np(signal);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         ::testing::Values(
                             // Requests to end.
                             SIGTERM, SIGHUP, SIGINT, SIGQUIT,
                             // Crashes, here only sent: the program does not crash by itself.
                             SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGXCPU,
                             SIGXFSZ,
                             // Signals the clock has no use for, whose default action ends it too.
                             SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,
                             SIGSTKFLT, SIGRTMIN, SIGRTMAX),
                         [](const auto& param_info) { return SignalName(param_info.param); });

}  // namespace
}  // namespace zendrivo::e2e
