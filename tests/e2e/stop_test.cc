// Stopped and continued, as a job under a shell: while the clock is stopped
// the terminal is the shell's, and when it continues the clock takes the
// terminal back and draws its picture in full over whatever the shell drew.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

// What a shell might leave on the screen: colours, a cleared window, text
// over the picture, the cursor shown.
constexpr char kScribble[] =
    "\x1b[0;41;33m\x1b[2J\x1b[H$ jobs\n[1]+  Stopped   zendrivo\n$ ls\x1b[12;30Hgarbage"
    "\x1b[25;75Hend\x1b[?25h";

bool ShowsScribble(const ScreenState& screen) {
  return screen.RowText(1).starts_with("$ jobs") && screen.RowText(12).find("garbage") == 29;
}

struct StopCase {
  const char* name;
  int signal;
  // SIGTSTP can be caught: the terminal is put back before the stop. A
  // SIGSTOP cannot: the terminal stays as the clock had it.
  bool restores;
  // The window changes while the clock is stopped.
  bool resized;
};

void PrintTo(const StopCase& param, std::ostream* out) { *out << param.name; }

class StopTest : public ::testing::TestWithParam<StopCase> {};

bool ParkedUnderThePicture(const ScreenState& screen) {
  return screen.pen == Style{} && screen.cursor.row == PictureTop(screen) + 23 &&
         screen.cursor.column == PictureLeft(screen) + 1;
}

// How often `part` occurs in `text`.
std::size_t Occurrences(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_P(StopTest, ContinuedClockTakesTheTerminalBackAndRepaintsInFull) {
  SessionOptions options = ClockStoppedAt(kStoppedTime);
  options.as_job = true;
  OutputRecording recording(options);
  TerminalSession session(options);
  ASSERT_TRUE(WaitsForPicture(session, StoppedPicture()));

  session.Signal(GetParam().signal);
  ASSERT_TRUE(session.WaitUntilStopped(kDeadline));
  if (GetParam().restores) {
    // The restoring bytes were written before the stop; the emulator may
    // not have read them yet.
    EXPECT_TRUE(session.WaitFor([](const ScreenState& screen) { return screen.cursor.visible; },
                                kDeadline));
    EXPECT_TRUE(Restored(session));
  } else {
    // Left as every frame leaves it: what the shell writes now is in its
    // own colours, under the picture.
    EXPECT_TRUE(session.WaitFor(ParkedUnderThePicture, kDeadline));
  }
  session.Scribble(kScribble);
  ASSERT_TRUE(session.WaitFor(ShowsScribble, kDeadline));
  if (GetParam().resized) session.Resize(100, 30);

  recording.Clear();
  session.Signal(SIGCONT);
  EXPECT_TRUE(WaitsForPicture(session, StoppedPicture()));
  const ScreenState screen = session.Screen();
  EXPECT_TRUE(BlankAroundPicture(screen));
  EXPECT_FALSE(screen.cursor.visible);
  const termios settings = session.Settings();
  EXPECT_EQ(settings.c_lflag & (ECHO | ICANON | ISIG), 0u) << "raw again";
  EXPECT_TRUE(session.Running());

  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  EXPECT_TRUE(ShowsOneOf(session.Screen(), {StoppedPicture()}));
  EXPECT_TRUE(Restored(session));
  // A repaint clears the window first; two would flash the picture.
  EXPECT_EQ(Occurrences(recording.Bytes(), "\x1b[2J"), 1u) << "one repaint after the continue";
}

// Sent while the clock is stopped, SIGTERM takes effect when it continues:
// the terminal, restored for the stop, is not taken back.
TEST(StopTest, TerminatedWhileStoppedEndsWhenContinued) {
  std::atomic<std::size_t> bytes_written = 0;
  SessionOptions options = ClockStoppedAt(kStoppedTime);
  options.as_job = true;
  options.on_output = [&](const OutputChunk& chunk) { bytes_written += chunk.bytes.size(); };
  TerminalSession session(options);
  ASSERT_TRUE(WaitsForPicture(session, StoppedPicture()));
  session.Signal(SIGTSTP);
  ASSERT_TRUE(session.WaitUntilStopped(kDeadline));
  ASSERT_TRUE(
      session.WaitFor([](const ScreenState& screen) { return screen.cursor.visible; }, kDeadline));
  const std::size_t bytes_before = bytes_written;
  session.Signal(SIGTERM);
  session.Signal(SIGCONT);
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::KilledBy(SIGTERM));
  EXPECT_EQ(bytes_written, bytes_before);
  EXPECT_TRUE(Restored(session));
}

// In the background, the clock's own read of the terminal raises SIGTTIN,
// which stops it. Continued while it stays in the background, it takes
// nothing back and writes nothing, and a signal ends it without a byte.
TEST(StopTest, BackgroundClockLeavesTheTerminalAloneUntilItHasIt) {
  std::atomic<std::size_t> bytes_written = 0;
  SessionOptions options = ClockStoppedAt(kStoppedTime);
  options.as_job = true;
  options.on_output = [&](const OutputChunk& chunk) { bytes_written += chunk.bytes.size(); };
  TerminalSession session(options);
  ASSERT_TRUE(WaitsForPicture(session, StoppedPicture()));
  session.TakeTerminal();
  session.Send("x");
  ASSERT_TRUE(session.WaitUntilStopped(kDeadline));
  // The hand-back of the stop has gone out before it.
  ASSERT_TRUE(
      session.WaitFor([](const ScreenState& screen) { return screen.cursor.visible; }, kDeadline));
  const std::size_t bytes_before = bytes_written;
  const termios settings_before = session.Settings();
  session.Signal(SIGCONT);
  session.Signal(SIGCONT);
  session.Signal(SIGTERM);
  session.Signal(SIGCONT);
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::KilledBy(SIGTERM));
  EXPECT_EQ(bytes_written, bytes_before);
  EXPECT_TRUE(SameSettings(session.Settings(), settings_before));
}

INSTANTIATE_TEST_SUITE_P(Stops, StopTest,
                         ::testing::Values(StopCase{"Tstp", SIGTSTP, true, false},
                                           StopCase{"TstpThenResize", SIGTSTP, true, true},
                                           StopCase{"Ttin", SIGTTIN, true, false},
                                           StopCase{"TtouThenResize", SIGTTOU, true, true},
                                           StopCase{"Stop", SIGSTOP, false, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace zendrivo::e2e
