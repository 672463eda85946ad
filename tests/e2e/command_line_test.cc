// The command line, and a terminal the clock cannot work on: the program
// answers as a Unix program does and leaves the terminal untouched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

// What a run that ends by itself wrote and left.
struct Outcome {
  // Empty when the program has not ended by the deadline; comparing it with an expected ending
  // then fails the test.
  std::optional<Ending> ending;
  std::string bytes;               // everything written to the terminal
  std::vector<std::string> lines;  // the screen's rows, up to the last not blank
};

// Takes the options by value because the recording hooks into them; that has to come before the
// session is built from them, or the output would go unrecorded.
Outcome RunToTheEnd(SessionOptions options) {
  const OutputRecording recording(options);
  TerminalSession session(options);
  Outcome outcome;
  outcome.ending = session.WaitForExit(kDeadline);
  // Checked here, so each test that runs through this helper also covers the terminal's state.
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
  EXPECT_TRUE(Restored(session));
  for (std::string row : session.Screen().Text()) {
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased;
    // "ab  " gives 1 + 1 and keeps "ab".
    row.erase(row.find_last_not_of(' ') + 1);
    outcome.lines.push_back(row);
  }
  while (!outcome.lines.empty() && outcome.lines.back().empty()) outcome.lines.pop_back();
  outcome.bytes = recording.Bytes();
  return outcome;
}

SessionOptions ClockWithArguments(std::vector<std::string> arguments) {
  SessionOptions options = ClockStoppedAt(kStoppedTime);
  options.arguments = std::move(arguments);
  return options;
}

TEST(CommandLineTest, HelpIsPrintedWithoutTouchingTheTerminal) {
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    SessionOptions options = ClockWithArguments({option});
    options.rows = 60;  // all of it stays on the screen
    const Outcome outcome = RunToTheEnd(options);
    EXPECT_EQ(outcome.ending, Ending::Exited(0));
    // Stops the test here, as front() on an empty vector is undefined.
    ASSERT_FALSE(outcome.lines.empty());
    EXPECT_EQ(outcome.lines.front(),
              "Usage: zendrivo [-f | --fill] [-h | --help | -V | --version]");
    EXPECT_EQ(outcome.bytes.find('\x1b'), std::string::npos) << "no control sequence";
    // Joined so that each word is looked for in the whole text, whichever row it stands on.
    std::string text;
    for (const std::string& line : outcome.lines) text += line + "\n";
    for (const char* word : {"Esc", "--version", "Exit status", "NO_COLOR", "TZ"}) {
      EXPECT_NE(text.find(word), std::string::npos) << word;
    }
  }
}

TEST(CommandLineTest, VersionIsTheProjects) {
  for (const char* option : {"--version", "-V"}) {
    SCOPED_TRACE(option);
    const Outcome outcome = RunToTheEnd(ClockWithArguments({option}));
    EXPECT_EQ(outcome.ending, Ending::Exited(0));
    EXPECT_EQ(outcome.lines, std::vector<std::string>{"zendrivo " ZENDRIVO_VERSION});
    // The terminal's output processing turns a newline into "\r\n". Comparing all bytes also
    // catches output that leaves no trace on the screen.
    EXPECT_EQ(outcome.bytes, "zendrivo " ZENDRIVO_VERSION "\r\n");
  }
}

TEST(CommandLineTest, AnyOtherArgumentIsAnErrorWithStatusTwo) {
  // After "--" even "--help" counts as a plain argument, so the last case expects an error and not
  // the help.
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--bogus"}, "zendrivo: unknown option '--bogus'"},
      {{"--fill=yes"}, "zendrivo: option '--fill' takes no value: '--fill=yes'"},
      {{"x"}, "zendrivo: unexpected argument 'x'"},
      {{"--", "--help"}, "zendrivo: unexpected argument '--help'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome outcome = RunToTheEnd(ClockWithArguments(c.arguments));
    EXPECT_EQ(outcome.ending, Ending::Exited(2));
    // Compares whole screens: a message wider than the window would wrap into a further row and
    // fail.
    EXPECT_EQ(outcome.lines,
              (std::vector<std::string>{c.message, "Try 'zendrivo --help' for more information."}));
    EXPECT_EQ(outcome.bytes.find('\x1b'), std::string::npos) << "no control sequence";
  }
}

TEST(DumbTerminalTest, IsRefusedWithoutTouchingIt) {
  SessionOptions options = ClockStoppedAt(kStoppedTime);
  SetVariable(options, "TERM=dumb");
  const Outcome outcome = RunToTheEnd(options);
  // Status 1 tells an unusable terminal from a wrong command line, which gives 2.
  EXPECT_EQ(outcome.ending, Ending::Exited(1));
  EXPECT_EQ(outcome.lines, std::vector<std::string>{
                               "zendrivo: this terminal (TERM=dumb) cannot place the cursor"});
  EXPECT_EQ(outcome.bytes.find('\x1b'), std::string::npos) << "no control sequence";
}

}  // namespace
}  // namespace zendrivo::e2e
