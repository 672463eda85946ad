// The real binary under valgrind's memcheck: ten seconds of running, then
// Esc. Any error, or memory lost for good, makes valgrind end it with
// status 99.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

// Valgrind slows the clock down; these are generous for it.
constexpr std::chrono::seconds kRunning{60};

std::string Contents(const std::filesystem::path& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

TEST(ValgrindTest, TenSecondsThenEscMakeNoErrorAndLoseNoMemory) {
  const std::filesystem::path log = std::filesystem::temp_directory_path() /
                                    ("zendrivo-valgrind-" + std::to_string(getpid()) + ".log");
  SessionOptions options = RealClock();
  options.program = VALGRIND_PROGRAM;
  options.arguments = {"--error-exitcode=99", "--leak-check=full",
                       "--errors-for-leak-kinds=definite,indirect", "--log-file=" + log.string(),
                       ZENDRIVO_BINARY};
  // A picture shows from half a second before its second: one of twelve
  // whole seconds on, or later, shows after ten seconds of running at least.
  const std::vector<Picture> later = PicturesFrom(std::time(nullptr) + 12, 50);
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitFor([&](const ScreenState& screen) { return ShowsOneOf(screen, later); },
                              kRunning))
      << "no picture of ten seconds later; valgrind says:\n"
      << Contents(log);
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kRunning), Ending::Exited(0)) << "valgrind says:\n"
                                                              << Contents(log);
  EXPECT_TRUE(Restored(session));
  std::filesystem::remove(log);
}

}  // namespace
}  // namespace zendrivo::e2e
