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

}  // namespace
}  // namespace zendrivo::console
