// A terminal that is not the clock's controlling terminal, as under
// `setsid zendrivo` started from an interactive shell: no job control
// stands between the clock and the shell on it, which would read the keys
// and write over the picture. The clock refuses to start there, says why
// on standard error and leaves the terminal as it was: not a byte written
// to it, its settings unchanged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>

namespace zendrivo::e2e {
namespace {

// Which standard descriptors are the terminal; the others are pipes.
struct Placement {
  const char* name;
  bool input;
  bool output;
};

void PrintTo(const Placement& placement, std::ostream* out) { *out << placement.name; }

// Everything waiting on `fd` now, without blocking.
std::string ReadWaiting(int fd) {
  std::string bytes;
  char buffer[256];
  for (pollfd entry{fd, POLLIN, 0}; poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN);) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

class UncontrolledTerminalTest : public ::testing::TestWithParam<Placement> {};

TEST_P(UncontrolledTerminalTest, IsRefusedAndLeftAlone) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  int input[2];
  int output[2];
  int error[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  ASSERT_EQ(pipe(error), 0);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A session of its own, without a controlling terminal: setsid(1).
    setsid();
    dup2(GetParam().input ? slave : input[0], STDIN_FILENO);
    dup2(GetParam().output ? slave : output[1], STDOUT_FILENO);
    dup2(error[1], STDERR_FILENO);
    for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
    close_range(3, ~0U, 0);
    char* const argv[] = {const_cast<char*>(ZENDRIVO_BINARY), nullptr};
    char* const envp[] = {const_cast<char*>("TERM=xterm-256color"), const_cast<char*>("TZ=UTC"),
                          nullptr};
    execve(ZENDRIVO_BINARY, argv, envp);
    _exit(127);
  }
  close(error[1]);

  // A clock that ran would never end by itself: it is given a generous
  // while, then killed.
  int status = 0;
  pid_t ended = 0;
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       (ended = waitpid(child, &status, WNOHANG)) == 0 &&
       std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    ADD_FAILURE() << "the clock ran on a terminal it does not control";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "wait status " << status;
  const std::string message = ReadWaiting(error[0]);
  EXPECT_NE(message.find("not this process's controlling terminal"), std::string::npos) << message;
  EXPECT_TRUE(message.starts_with("zendrivo: ") && message.ends_with("\n")) << message;
  EXPECT_EQ(ReadWaiting(master), "") << "written to the terminal";
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_TRUE(SameSettings(before, after)) << "the terminal's settings changed";

  for (const int fd : {master, slave, input[0], input[1], output[0], output[1], error[0]}) {
    close(fd);
  }
}

INSTANTIATE_TEST_SUITE_P(Placements, UncontrolledTerminalTest,
                         ::testing::Values(Placement{"Both", true, true},
                                           Placement{"InputOnly", true, false},
                                           Placement{"OutputOnly", false, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace zendrivo::e2e
