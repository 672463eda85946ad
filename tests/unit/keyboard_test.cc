/*
 * Drives Keyboard over real descriptors, pipes for redirected input and pseudo-terminals for
 * interactive input, and checks what PollKey gives, when the input counts as ended and when
 * TerminalGone is thrown. A pipe's bytes come through one by one, while a terminal's pass through
 * the key decoder. The last two tests need no descriptor: they check how nanosecond instants
 * become the milliseconds the decoder is fed and asked with.
 */
#include "console/posix/keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/run_model.h"
#include "console/terminal_errors.h"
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
    // The wait is cut into 10 ms slices because a key can also fall due by time alone, as a lone
    // ESC does, with no new byte to wake poll().
    poll(&entry, 1, 10);
  }
  return {};
}

TEST(KeyboardTest, RedirectedInputGivesOneByteAPollUntilItsEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "a\x1b[A", 4), 4);
  // With the write end closed, the read after the fourth byte finds the end of the input instead
  // of blocking.
  close(fds[1]);
  Keyboard keyboard(fds[0]);
  EXPECT_FALSE(keyboard.decodes());
  std::vector<std::string> keys;
  for (int i = 0; i < 4; ++i) keys.push_back(keyboard.PollKey());
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "\x1b", "[", "A"}));
  // Four polls took the four bytes, but the end is known only once a fifth poll meets it.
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
  EXPECT_THROW(NextKey(keyboard), TerminalGone);
  // Nothing more is read: it stays gone.
  EXPECT_THROW(keyboard.PollKey(), TerminalGone);
}

TEST(KeyboardTest, EndOfARedirectedInputIsNoHangUp) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "a", 1), 1);
  close(ends[1]);
  Keyboard keyboard(ends[0]);
  EXPECT_EQ(keyboard.PollKey(), "a");
  EXPECT_NO_THROW(EXPECT_EQ(keyboard.PollKey(), ""));
  EXPECT_TRUE(keyboard.Ended());
  EXPECT_NO_THROW(EXPECT_EQ(keyboard.PollKey(), ""));
  close(ends[0]);
}

TEST(KeyboardTest, AVanishedTerminalIsAHangUp) {
  // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal,
  // whose hang-up could signal the process.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  Keyboard keyboard(terminal);
  EXPECT_EQ(keyboard.PollKey(), "");
  EXPECT_FALSE(keyboard.Ended());
  // Closing the master side hangs up the terminal side, which stays open here as a descriptor with
  // nothing behind it.
  close(master);
  EXPECT_THROW(keyboard.PollKey(), TerminalGone);
  close(terminal);
}

// What a wait saw answers the next poll in place of a look of its own,
// once; the key that came meanwhile is taken by the poll after.
TEST(KeyboardTest, APollGoesByWhatTheWaitSaw) {
  Pty pty(25, 80);
  Keyboard keyboard(pty.slave());
  EXPECT_EQ(keyboard.WaitDescriptor(), pty.slave());
  pty.Type("x");
  ASSERT_TRUE(Pty::Readable(pty.slave()));
  keyboard.Saw(0);
  EXPECT_EQ(keyboard.PollKey(), "");
  EXPECT_EQ(keyboard.PollKey(), "x");
  pty.Type("y");
  ASSERT_TRUE(Pty::Readable(pty.slave()));
  keyboard.Saw(POLLIN);
  EXPECT_EQ(keyboard.PollKey(), "y");
  // Input a wait saw, then discarded (as at a stop): the poll looks again
  // instead of reading, which would wait for the next key.
  pty.Type("z");
  ASSERT_TRUE(Pty::Readable(pty.slave()));
  keyboard.Saw(POLLIN);
  tcflush(pty.slave(), TCIFLUSH);
  keyboard.Discarded();
  EXPECT_EQ(keyboard.PollKey(), "");
  keyboard.Saw(POLLHUP);
  EXPECT_THROW(keyboard.PollKey(), TerminalGone);
  EXPECT_TRUE(keyboard.Ended());
  // poll() skips an entry whose descriptor is negative, so a keyboard that has ended cannot keep
  // waking a wait.
  EXPECT_EQ(keyboard.WaitDescriptor(), -1);
}

TEST(KeyboardTest, RepliesStillDueAreReadAwayWithTheKeysAroundThem) {
  Pty pty(25, 80);
  Keyboard keyboard(pty.slave());
  RunModel model;
  keyboard.ReportRepliesTo(&model);
  model.Start(false);
  model.RepliesComeBack();
  const Millis now = DecisionMillis(MonotonicNow());
  const Actions query = model.FrameReady("frame", WindowPosition{});
  // The model hears that the whole query went out at `now`; this is what makes replies due, as the
  // next line makes sure.
  model.Wrote(query.write.size(), now);
  ASSERT_TRUE(model.RepliesDue(now));
  pty.Type("a\x1b[?0u\x1b[?62;22cb");
  keyboard.ReadAwayReplies(now + std::chrono::seconds(30));
  EXPECT_FALSE(model.RepliesDue(DecisionMillis(MonotonicNow())));
  EXPECT_NE(model.Waiting(now).write.find(kProtocolPush), std::string::npos)
      << "the flags came before the attributes: the protocol is pushed";
  // Starting at -1 means only a real count of zero passes. The key b behind the last reply must be
  // gone too.
  int left = -1;
  ASSERT_EQ(ioctl(pty.slave(), FIONREAD, &left), 0);
  EXPECT_EQ(left, 0);
}

TEST(KeyboardTest, InstantsRoundOutwardsToMilliseconds) {
  using std::chrono::nanoseconds;
  struct Case {
    long long instant_ns;
    long long arrival_ms;
    long long decision_ms;
  };
  // Arrivals round up and decisions round down, so the time between them is never overstated: 10.9
  // ms is 11 as an arrival but 10 as a decision.
  for (const Case& c : {Case{10'000'000, 10, 10}, Case{10'000'001, 11, 10},
                        Case{10'900'000, 11, 10}, Case{10'999'999, 11, 10}}) {
    EXPECT_EQ(ArrivalMillis(nanoseconds(c.instant_ns)), Millis(c.arrival_ms)) << c.instant_ns;
    EXPECT_EQ(DecisionMillis(nanoseconds(c.instant_ns)), Millis(c.decision_ms)) << c.instant_ns;
  }
}

TEST(KeyboardTest, ALoneEscIsNotDecidedBeforeItsTimeoutHasPassed) {
  using namespace std::chrono_literals;
  KeyDecoder decoder;
  // The arrival at 10.9 ms counts as 11, so the 50 ms timeout ends at 61. A decision at 60.999999
  // ms counts as 60, still too early.
  decoder.Feed("\x1b", ArrivalMillis(10'900'000ns));
  // 49.9 ms after the Esc arrived: a sequence may still follow.
  EXPECT_EQ(decoder.Next(DecisionMillis(60'800'000ns)), std::nullopt);
  EXPECT_EQ(decoder.Next(DecisionMillis(60'999'999ns)), std::nullopt);
  EXPECT_EQ(decoder.Next(DecisionMillis(61'000'000ns)), "\x1b");
}

}  // namespace
}  // namespace zendrivo::console
