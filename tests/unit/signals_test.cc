#include "console/posix/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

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

// Never reached: it only keeps the compiler from seeing a recursion
// without end.
volatile std::size_t g_depth_limit = SIZE_MAX;

// Each call keeps a frame the compiler cannot drop (the next call reads
// it), and is no tail call: the recursion ends by overflowing the stack.
int Deeper(std::size_t depth, volatile char* caller) {
  volatile char frame[512];
  frame[0] = static_cast<char>(caller[0] + 1);
  if (depth == g_depth_limit) return frame[0];
  return Deeper(depth + 1, frame) + frame[0];
}

TEST(SignalsTest, AStackOverflowStillWritesTheRestore) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    InstallSignalHandlers();
    SetFatalRestore(fds[1], "restored", -1, nullptr);
    const rlimit small{256 * 1024, 256 * 1024};
    if (setrlimit(RLIMIT_STACK, &small) != 0) std::_Exit(2);
    volatile char start[1] = {0};
    std::_Exit(Deeper(0, start));
  }
  close(fds[1]);
  std::string got;
  char buffer[64];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    if (n < 0 && errno != EINTR) break;
  }
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_EQ(got, "restored");
}

// A handler that another signal interrupts would nest: under a flood of
// signals, ever deeper.
void CheckHandlersHoldOffTheOthers() {
  InstallSignalHandlers();
  const int handled[] = {SIGTERM,  SIGWINCH, SIGTSTP, SIGCONT, SIGUSR1,
                         SIGRTMIN, SIGRTMAX, SIGSEGV, SIGABRT};
  for (const int signal : handled) {
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    if ((action.sa_flags & SA_ONSTACK) == 0) std::_Exit(1);
    for (const int other : handled) {
      if (other != signal && sigismember(&action.sa_mask, other) != 1) std::_Exit(2);
    }
  }
  std::_Exit(0);
}

TEST(SignalsTest, EachHandlerHoldsOffTheOthersOnItsOwnStack) {
  EXPECT_EXIT(CheckHandlersHoldOffTheOthers(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zendrivo::console
