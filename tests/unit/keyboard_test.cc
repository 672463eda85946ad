#include "console/keyboard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "pty.h"

namespace zendrivo::console {
namespace {

using testing::Pty;

// Polls until a key comes, giving the input a generous time to arrive.
std::string NextKey(Keyboard& keyboard) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string key = keyboard.PollKey();
    if (!key.empty() || keyboard.Ended()) return key;
    pollfd entry{keyboard.fd(), POLLIN, 0};
    poll(&entry, 1, 10);
  }
  return {};
}

TEST(KeyboardTest, RedirectedInputGivesOneByteAPollUntilItsEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "a\x1b[A", 4), 4);
  close(fds[1]);
  Keyboard keyboard(fds[0]);
  EXPECT_FALSE(keyboard.decodes());
  std::vector<std::string> keys;
  for (int i = 0; i < 4; ++i) keys.push_back(keyboard.PollKey());
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "\x1b", "[", "A"}));
  EXPECT_FALSE(keyboard.Ended());
  EXPECT_EQ(keyboard.PollKey(), "");
  EXPECT_TRUE(keyboard.Ended());
  EXPECT_EQ(keyboard.UntilKeyMayBeReady(), std::chrono::nanoseconds(0));
  close(fds[0]);
}

TEST(KeyboardTest, TerminalKeysAreDecodedAndAHangUpEndsTheInput) {
  Pty pty(25, 80);
  Keyboard keyboard(pty.slave());
  EXPECT_TRUE(keyboard.decodes());
  EXPECT_EQ(keyboard.PollKey(), "");
  EXPECT_FALSE(keyboard.Ended());
  pty.Type("\x1b[Ax");
  EXPECT_EQ(NextKey(keyboard), std::string({'\0', 72}));
  EXPECT_EQ(NextKey(keyboard), "x");

  pty.HangUp();
  EXPECT_EQ(NextKey(keyboard), "");
  EXPECT_TRUE(keyboard.Ended());
  // Nothing more is read, and nothing waits to be: the loop ends at once.
  EXPECT_EQ(keyboard.PollKey(), "");
  EXPECT_EQ(keyboard.UntilKeyMayBeReady(), std::chrono::nanoseconds(0));
}

}  // namespace
}  // namespace zendrivo::console
