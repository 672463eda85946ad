// What the system may refuse the clock: descriptors at the start, a
// reading of its clock while it runs. Each ends the program with its own
// message and status 1 and leaves the terminal as it was; a clock past
// 2038 is no failure at all.
#include <gtest/gtest.h>

#include <string>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

// The whole screen's text, row after row.
std::string ScreenText(const ScreenState& screen) {
  std::string text;
  for (const std::string& row : screen.Text()) text += row + "\n";
  return text;
}

// The clock whose every reading of the real-time clock gives `at`, seconds
// since the epoch, or fails ("fail"), through the preloaded shim.
SessionOptions ClockReadingAt(const std::string& at) {
  SessionOptions options = RealClock();
  SetVariable(options, "LD_PRELOAD=" ZENDRIVO_CLOCK_SHIFT);
  SetVariable(options, "ZENDRIVO_CLOCK_AT=" + at);
  return options;
}

TEST(SystemFailureTest, TooFewDescriptorsAreToldBeforeTheTerminalIsTouched) {
#ifdef ZENDRIVO_SANITIZED
  GTEST_SKIP() << "UBSan checks memory through a pipe of its own, which four descriptors forbid";
#endif
  // Four: the standard three and one that the dynamic loader needs.
  SessionOptions options = RealClock();
  options.descriptor_limit = 4;
  TerminalSession session(options);
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(1));
  const std::string text = ScreenText(session.Screen());
  EXPECT_NE(text.find("zendrivo: cannot make a pipe for signals: Too many open files"),
            std::string::npos)
      << text;
  EXPECT_TRUE(Restored(session));
}

TEST(SystemFailureTest, AnUnreadableClockIsToldAndNoTimeDrawn) {
  SessionOptions options = ClockReadingAt("fail");
  const OutputRecording output(options);
  TerminalSession session(options);
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(1));
  const std::string text = ScreenText(session.Screen());
  EXPECT_NE(text.find("zendrivo: cannot read the system clock: Value too large"), std::string::npos)
      << text;
  EXPECT_EQ(output.Bytes().find("Datum"), std::string::npos) << "a date was drawn";
  EXPECT_TRUE(Restored(session));
}

TEST(SystemFailureTest, TheClockPast2038ShowsItsTime) {
  // 2040-02-29 12:00:00 UTC, held still.
  TerminalSession session(ClockReadingAt("2214129600"));
  EXPECT_TRUE(WaitsForPicture(session, ClockPicture("12:00:00", "29.02.2040")));
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  EXPECT_TRUE(Restored(session));
}

}  // namespace
}  // namespace zendrivo::e2e
