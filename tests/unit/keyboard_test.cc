#include "console/keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

namespace zendrivo::console {
namespace {

TEST(KeyboardTest, EndOfARedirectedInputIsNoHangUp) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "a", 1), 1);
  close(ends[1]);
  Keyboard keyboard(ends[0]);
  EXPECT_EQ(keyboard.PollKey(), "a");
  EXPECT_EQ(keyboard.PollKey(), "");
  EXPECT_TRUE(keyboard.Ended());
  EXPECT_FALSE(keyboard.HungUp());
  close(ends[0]);
}

TEST(KeyboardTest, AVanishedTerminalIsAHangUp) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  Keyboard keyboard(terminal);
  EXPECT_EQ(keyboard.PollKey(), "");
  EXPECT_FALSE(keyboard.Ended());
  close(master);
  EXPECT_EQ(keyboard.PollKey(), "");
  EXPECT_TRUE(keyboard.Ended());
  EXPECT_TRUE(keyboard.HungUp());
  close(terminal);
}

TEST(KeyboardTest, InstantsRoundOutwardsToMilliseconds) {
  using std::chrono::nanoseconds;
  struct Case {
    long long instant_ns;
    long long arrival_ms;
    long long decision_ms;
  };
  for (const Case& c : {Case{10'000'000, 10, 10}, Case{10'000'001, 11, 10},
                        Case{10'900'000, 11, 10}, Case{10'999'999, 11, 10}}) {
    EXPECT_EQ(ArrivalMillis(nanoseconds(c.instant_ns)), Millis(c.arrival_ms)) << c.instant_ns;
    EXPECT_EQ(DecisionMillis(nanoseconds(c.instant_ns)), Millis(c.decision_ms)) << c.instant_ns;
  }
}

TEST(KeyboardTest, ALoneEscIsNotDecidedBeforeItsTimeoutHasPassed) {
  using namespace std::chrono_literals;
  KeyDecoder decoder;
  decoder.Feed("\x1b", ArrivalMillis(10'900'000ns));
  // 49.9 ms after the Esc arrived: a sequence may still follow.
  EXPECT_EQ(decoder.Next(DecisionMillis(60'800'000ns)), std::nullopt);
  EXPECT_EQ(decoder.Next(DecisionMillis(60'999'999ns)), std::nullopt);
  EXPECT_EQ(decoder.Next(DecisionMillis(61'000'000ns)), "\x1b");
}

}  // namespace
}  // namespace zendrivo::console
