// Standard output that is not the terminal: a recording, a full disk, a
// pipe nobody reads. The clock runs under a shell that redirects its
// output and reports its exit status on the terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

// `script` run by sh with the clock's path as $0 and `argument` as $1.
SessionOptions UnderShell(SessionOptions options, const std::string& script,
                          const std::string& argument = "") {
  options.arguments = {"-c", script, options.program, argument};
  options.program = "/bin/sh";
  return options;
}

// The screen's rows, up to the last that is not blank, trimmed.
std::vector<std::string> Lines(const ScreenState& screen) {
  std::vector<std::string> lines;
  for (std::string row : screen.Text()) {
    row.erase(row.find_last_not_of(' ') + 1);
    lines.push_back(row);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// A file for a recording, removed at the end of the test.
class Recording {
 public:
  Recording() {
    char name[] = "/tmp/zendrivo-recording-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path_ = name;
  }
  ~Recording() { std::remove(path_.c_str()); }
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  const std::string& path() const { return path_; }
  std::string Contents() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
  }
  // Waits until the recording holds `wanted`; false after the deadline.
  bool WaitFor(const std::string& wanted) const {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (Contents().find(wanted) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

 private:
  std::string path_;
};

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(OutputErrorTest, IsToldOnStandardErrorAndTheKeyboardIsRestored) {
  TerminalSession session(
      UnderShell(ClockAt("2024-03-07 12:34:55.6"), "\"$0\" >/dev/full; echo \"status $?\" >&2"));
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  EXPECT_EQ(Lines(session.Screen()),
            (std::vector<std::string>{
                "zendrivo: cannot write to standard output: No space left on device", "status 1"}));
  EXPECT_TRUE(Restored(session));
}

// As any filter does: no message, and the shell sees 128 + SIGPIPE.
TEST(OutputErrorTest, AReaderThatHasGoneEndsTheClockQuietlyBySigpipe) {
  const struct {
    const char* name;
    const char* script;
  } cases[] = {
      // The reader is gone at the latest when the next second is drawn.
      {"no reader", "{ \"$0\"; echo \"status $?\" >&2; } | true"},
      {"a reader that has had enough",
       "{ \"$0\"; echo \"status $?\" >&2; } | head -c 10 >/dev/null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalSession session(UnderShell(ClockAt("2024-03-07 12:34:55.6"), c.script));
    EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
    EXPECT_EQ(Lines(session.Screen()), std::vector<std::string>{"status 141"});
    EXPECT_TRUE(Restored(session));
  }
}

TEST(RecordingTest, IsOneFixedPictureThatResizesLeaveAlone) {
  Recording recording;
  TerminalSession session(
      UnderShell(ClockStoppedAt(kStoppedTime), "exec \"$0\" >\"$1\"", recording.path()));
  ASSERT_TRUE(recording.WaitFor("Datum: 07.03.2024"));
  session.Resize(100, 30);
  session.Resize(80, 22);
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  EXPECT_TRUE(Restored(session));

  const std::string bytes = recording.Contents();
  EXPECT_EQ(Count(bytes, "\x1b[2J"), 1u) << "drawn once, never repainted";
  ScreenReplay replay(kPictureColumns, kPictureRows);
  replay.Feed(bytes);
  EXPECT_TRUE(ShowsOneOf(replay.Screen(), {StoppedPicture()}));
}

TEST(RecordingTest, OfADumbTerminalIsWrittenWithoutColours) {
  Recording recording;
  SessionOptions options =
      UnderShell(ClockStoppedAt(kStoppedTime), "\"$0\" </dev/null >\"$1\"; echo \"status $?\"",
                 recording.path());
  SetVariable(options, "TERM=dumb");
  TerminalSession session(options);
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  EXPECT_EQ(Lines(session.Screen()), std::vector<std::string>{"status 0"});

  ScreenReplay replay(kPictureColumns, kPictureRows);
  replay.Feed(recording.Contents());
  const ScreenState screen = replay.Screen();
  const Picture& picture = StoppedPicture();
  int wrong = 0;
  for (int row = 1; row <= kPictureRows; ++row) {
    for (int column = 1; column <= kPictureColumns; ++column) {
      const char wanted =
          picture.text[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
      const Cell& cell = screen.at(row, column);
      const bool right = cell.style.reverse == (wanted == '#') &&
                         cell.style.foreground == kDefaultColour &&
                         cell.style.background == kDefaultColour &&
                         cell.text == std::string(1, wanted == '#' ? ' ' : wanted);
      if (!right && ++wrong <= 3) ADD_FAILURE() << "row " << row << ", column " << column;
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace zendrivo::e2e
