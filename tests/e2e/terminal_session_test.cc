// The harness itself, on a shell command whose output is known.
#include "terminal_session.h"

#include <gtest/gtest.h>
#include <time.h>

#include <mutex>
#include <string>
#include <vector>

namespace zendrivo::e2e {
namespace {

constexpr std::chrono::milliseconds kDeadline{10'000};

bool NotBefore(const timespec& later, const timespec& earlier) {
  return later.tv_sec > earlier.tv_sec ||
         (later.tv_sec == earlier.tv_sec && later.tv_nsec >= earlier.tv_nsec);
}

TEST(TerminalSessionTest, ShowsWhatTheProgramWritesAndHowItEnded) {
  std::mutex mutex;
  std::string bytes;
  std::vector<timespec> arrivals;
  SessionOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", "printf '\\033[1;31mA\\033[0;44m \\033[2;3Hx\\033[?25l'; exit 3"};
  options.columns = 10;
  options.rows = 4;
  options.on_output = [&](const OutputChunk& chunk) {
    const std::lock_guard lock(mutex);
    bytes += chunk.bytes;
    arrivals.push_back(chunk.monotonic);
  };
  TerminalSession session(options);
  EXPECT_GT(session.pid(), 0);
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(3));

  const ScreenState screen = session.Screen();
  EXPECT_EQ(screen.rows, 4);
  EXPECT_EQ(screen.columns, 10);
  EXPECT_EQ(screen.at(1, 1).text, "A");
  EXPECT_EQ(screen.at(1, 1).style, (Style{1, kDefaultColour, true}));
  EXPECT_EQ(screen.at(1, 2).style, (Style{kDefaultColour, 4}));
  EXPECT_EQ(screen.RowText(2), "  x       ");
  EXPECT_EQ(screen.cursor.row, 2);
  EXPECT_EQ(screen.cursor.column, 4);
  EXPECT_FALSE(screen.cursor.visible);
  EXPECT_EQ(screen.pen, (Style{kDefaultColour, 4}));

  const std::lock_guard lock(mutex);
  EXPECT_EQ(bytes, "\x1b[1;31mA\x1b[0;44m \x1b[2;3Hx\x1b[?25l");
  for (std::size_t k = 1; k < arrivals.size(); ++k) {
    EXPECT_TRUE(NotBefore(arrivals[k], arrivals[k - 1]));
  }
}

TEST(TerminalSessionTest, PipedInputReachesTheProgramAndItsEndIsSeen) {
  SessionOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", "read line; printf '%s' \"$line\"; read more || exit 7"};
  options.input = Input::kPipe;
  TerminalSession session(options);
  session.Send("hello\n");
  EXPECT_TRUE(session.WaitFor(
      [](const ScreenState& screen) { return screen.RowText(1).starts_with("hello"); },
      kDeadline));
  EXPECT_TRUE(session.Running());
  session.CloseInput();
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(7));
}

}  // namespace
}  // namespace zendrivo::e2e
