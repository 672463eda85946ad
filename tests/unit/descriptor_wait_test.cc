#include "console/posix/descriptor_wait.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace zendrivo::console {
namespace {

// The descriptor the fake poll refuses, as macOS's poll refuses devices.
int g_refused = -1;

// Answers as poll does for the others, at once: a refusal ends the wait.
int RefusingPoll(pollfd* fds, nfds_t count, int timeout_ms) {
  bool refuses = false;
  for (nfds_t i = 0; i < count; ++i) refuses = refuses || fds[i].fd == g_refused;
  if (!refuses) return poll(fds, count, timeout_ms);
  if (poll(fds, count, 0) < 0) return -1;
  int ready = 0;
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].fd == g_refused) fds[i].revents = POLLNVAL;
    if (fds[i].revents != 0) ++ready;
  }
  return ready;
}

class DescriptorWaitTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(pipe_), 0); }
  void TearDown() override {
    close(pipe_[0]);
    close(pipe_[1]);
    g_refused = -1;
  }
  int pipe_[2] = {-1, -1};
};

TEST_F(DescriptorWaitTest, AnOpenDescriptorPollRefusesIsWaitedOnBySelect) {
  g_refused = pipe_[0];
  pollfd entries[] = {{pipe_[0], POLLIN, 0}, {pipe_[1], POLLOUT, 0}};
  // Nothing to read yet: only the writable end answers.
  EXPECT_EQ(WaitOnDescriptors(entries, 2, 0, RefusingPoll), 1);
  EXPECT_EQ(entries[0].revents, 0);
  EXPECT_EQ(entries[1].revents, POLLOUT);
  ASSERT_EQ(write(pipe_[1], "x", 1), 1);
  pollfd readable{pipe_[0], POLLIN, 0};
  EXPECT_EQ(WaitOnDescriptors(&readable, 1, 10'000, RefusingPoll), 1);
  EXPECT_EQ(readable.revents, POLLIN);
  // A watch for a hang-up alone cannot be kept by select: it reports nothing.
  pollfd hangup{pipe_[0], 0, 0};
  EXPECT_EQ(WaitOnDescriptors(&hangup, 1, 0, RefusingPoll), 0);
  EXPECT_EQ(hangup.revents, 0);
}

TEST_F(DescriptorWaitTest, AClosedDescriptorStaysRefused) {
  const int closed = dup(pipe_[0]);
  ASSERT_GE(closed, 0);
  close(closed);
  g_refused = closed;
  pollfd entry{closed, POLLIN, 0};
  EXPECT_EQ(WaitOnDescriptors(&entry, 1, 0, RefusingPoll), 1);
  EXPECT_EQ(entry.revents, POLLNVAL);
}

}  // namespace
}  // namespace zendrivo::console
