// A flood of signals: the first that asks the clock to end ends it, by
// that signal, with the terminal restored, however many follow while it
// gives the terminal back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <optional>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

// Sends `target` real-time signals, eight kinds in turn, some twenty
// thousand a second, until `target` has gone. (A sender with no pause at
// all on a core of its own keeps any receiver in its handlers: the
// kernel delivers each signal before the receiver's own code runs again.)
class Flood {
 public:
  explicit Flood(pid_t target) : pid_(fork()) {
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ != 0) return;
    const timespec pause{0, 1'000'000};
    for (int k = 0;; ++k) {
      // EAGAIN: the queue of real-time signals is full, for now.
      if (kill(target, SIGRTMIN + k % 8) != 0 && errno == ESRCH) _exit(0);
      if (k % 20 == 19) nanosleep(&pause, nullptr);
    }
  }
  ~Flood() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Flood(const Flood&) = delete;
  Flood& operator=(const Flood&) = delete;

 private:
  pid_t pid_;
};

TEST(SignalFloodTest, EndsByTheFirstAndRestores) {
  TerminalSession session(ClockStoppedAt(kStoppedTime));
  ASSERT_TRUE(WaitsForPicture(session, StoppedPicture()));
  std::optional<Ending> ending;
  {
    const Flood flood(session.pid());
    ending = session.WaitForExit(kDeadline);
  }
  ASSERT_TRUE(ending) << "still running under the flood";
  EXPECT_GE(ending->signal, SIGRTMIN);
  EXPECT_LT(ending->signal, SIGRTMIN + 8);
  EXPECT_TRUE(Restored(session));
  EXPECT_TRUE(session.Autowrap());
}

}  // namespace
}  // namespace zendrivo::e2e
