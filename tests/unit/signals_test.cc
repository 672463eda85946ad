#include "console/posix/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zendrivo::console {
namespace {

bool NonBlocking(int fd) { return (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

// A pipe that takes nothing more: a blocking write to it would wait for
// ever.
void Fill(int fd) {
  fcntl(fd, F_SETFL, O_NONBLOCK);
  char block[4096]{};
  while (write(fd, block, sizeof block) > 0) {
  }
  fcntl(fd, F_SETFL, 0);
}

// The handlers are the process's own: each case runs in a child.
void WriteAfter(int signal) {
  InstallSignalHandlers();
  int fds[2];
  if (pipe(fds) != 0) std::_Exit(2);
  Fill(fds[1]);
  Writing(fds[1]);
  // Come after the last look at the flags, before the write.
  raise(signal);
  if (!NonBlocking(fds[1])) std::_Exit(3);
  if (write(fds[1], "x", 1) >= 0 || errno != EAGAIN) std::_Exit(4);
  Written();
  std::_Exit(NonBlocking(fds[1]) ? 5 : 0);
}

TEST(SignalsTest, AStopOrAnEndJustBeforeAWriteKeepsItFromBlocking) {
  EXPECT_EXIT(WriteAfter(SIGTERM), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(WriteAfter(SIGTTIN), ::testing::ExitedWithCode(0), "");
}

TEST(SignalsTest, OtherSignalsLeaveTheWriteAsItIs) {
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        int fds[2];
        if (pipe(fds) != 0) std::_Exit(2);
        Writing(fds[1]);
        raise(SIGWINCH);
        const bool non_blocking = NonBlocking(fds[1]);
        Written();
        std::_Exit(non_blocking ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zendrivo::console
