#include "clock/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zendrivo::clock {
namespace {

constexpr char kHint[] = "Try 'zendrivo --help' for more information.\n";
// Held without a newline, since the help is cut at its first newline before the two are compared.
constexpr char kUsage[] = "Usage: zendrivo [-f | --fill] [-h | --help | -V | --version]";

TEST(CommandLineTest, EachArgumentDecides) {
  using enum CommandAction;
  const std::string version = "zendrivo " ZENDRIVO_VERSION "\n";
  const struct {
    std::vector<std::string_view> arguments;
    CommandAction action;
    std::string text;  // the whole text, or for the help its first line
    int status;
    bool fill = false;
  } cases[] = {
      {{}, kRun, "", 0},
      {{"--"}, kRun, "", 0},
      {{"--fill"}, kRun, "", 0, true},
      {{"-f"}, kRun, "", 0, true},
      {{"-ff", "--"}, kRun, "", 0, true},
      // -f decides nothing: what follows it still does.
      {{"-fh"}, kPrintOutput, kUsage, 0},
      {{"--fill", "-V"}, kPrintOutput, version, 0},
      {{"-fx"}, kPrintError, "zendrivo: unknown option '-x'\n" + std::string(kHint), 2},
      {{"--", "-f"}, kPrintError, "zendrivo: unexpected argument '-f'\n" + std::string(kHint), 2},
      // A known option given a value is told that it takes none.
      {{"--fill=yes"},
       kPrintError,
       "zendrivo: option '--fill' takes no value: '--fill=yes'\n" + std::string(kHint),
       2},
      {{"--fill="},
       kPrintError,
       "zendrivo: option '--fill' takes no value: '--fill='\n" + std::string(kHint),
       2},
      {{"--version=2"},
       kPrintError,
       "zendrivo: option '--version' takes no value: '--version=2'\n" + std::string(kHint),
       2},
      {{"--fil=yes"},
       kPrintError,
       "zendrivo: unknown option '--fil=yes'\n" + std::string(kHint),
       2},
      {{"-h"}, kPrintOutput, kUsage, 0},
      {{"--help"}, kPrintOutput, kUsage, 0},
      {{"-V"}, kPrintOutput, version, 0},
      {{"--version"}, kPrintOutput, version, 0},
      {{"--version", "--help"}, kPrintOutput, version, 0},
      {{"--", "--help"},
       kPrintError,
       "zendrivo: unexpected argument '--help'\n" + std::string(kHint),
       2},
      {{"--bogus"}, kPrintError, "zendrivo: unknown option '--bogus'\n" + std::string(kHint), 2},
      {{"-x"}, kPrintError, "zendrivo: unknown option '-x'\n" + std::string(kHint), 2},
      // Short options combine; the first that decides wins.
      {{"-hV"}, kPrintOutput, kUsage, 0},
      {{"-Vh"}, kPrintOutput, version, 0},
      {{"-VV"}, kPrintOutput, version, 0},
      {{"-hx"}, kPrintOutput, kUsage, 0},
      {{"-xh"}, kPrintError, "zendrivo: unknown option '-x'\n" + std::string(kHint), 2},
      {{"-V-"}, kPrintOutput, version, 0},
      {{"-\x1bh"}, kPrintError, "zendrivo: unknown option '-\\x1b'\n" + std::string(kHint), 2},
      {{"--help=all"},
       kPrintError,
       "zendrivo: option '--help' takes no value: '--help=all'\n" + std::string(kHint),
       2},
      {{"--help=\x1b]2;owned\x07"},
       kPrintError,
       "zendrivo: option '--help' takes no value: '--help=\\x1b]2;owned\\x07'\n" +
           std::string(kHint),
       2},
      {{"x"}, kPrintError, "zendrivo: unexpected argument 'x'\n" + std::string(kHint), 2},
      {{"-"}, kPrintError, "zendrivo: unexpected argument '-'\n" + std::string(kHint), 2},
      {{""}, kPrintError, "zendrivo: unexpected argument ''\n" + std::string(kHint), 2},
      {{"x", "--help"}, kPrintError, "zendrivo: unexpected argument 'x'\n" + std::string(kHint), 2},
      // A control byte is shown, never sent to the terminal.
      {{"--\x1b]2;owned\x07"},
       kPrintError,
       "zendrivo: unknown option '--\\x1b]2;owned\\x07'\n" + std::string(kHint),
       2},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const std::string_view argument : c.arguments)
      joined += " '" + std::string(argument) + "'";
    SCOPED_TRACE("arguments:" + joined);
    const Command command = ParseCommandLine(c.arguments);
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.status, c.status);
    EXPECT_EQ(command.fill, c.fill);
    if (c.action == kPrintOutput && c.text.starts_with("Usage:")) {
      EXPECT_EQ(command.text.substr(0, command.text.find('\n')), c.text);
    } else {
      EXPECT_EQ(command.text, c.text);
    }
  }
}

// What an error message shows of an argument: text as written, every byte
// a terminal could take for a control (C0, DEL, C1 as a byte or as a UTF-8
// character) or that is no UTF-8 at all as \xNN.
TEST(CommandLineTest, ArgumentsAreShownWithoutControls) {
  const struct {
    std::string_view argument;
    std::string_view shown;
  } cases[] = {
      {"--\x1b[2J\x7f", "--\\x1b[2J\\x7f"},
      {"--\x9b"
       "2J",
       "--\\x9b2J"},
      {"--\x84\x85\x8d\x90\x9d\x9f", "--\\x84\\x85\\x8d\\x90\\x9d\\x9f"},
      // U+009B and U+0085 written in UTF-8.
      {"--\xc2\x9b"
       "2J\xc2\x85",
       "--\\xc2\\x9b2J\\xc2\\x85"},
      {"--gr\xc3\xbc\xc3\x9f-\xe2\x82\xac-\xf0\x9f\x95\x90",
       "--gr\xc3\xbc\xc3\x9f-\xe2\x82\xac-\xf0\x9f\x95\x90"},
      {"--\xc2\xa0", "--\xc2\xa0"},
      // Latin-1, a cut sequence, an overlong slash, a surrogate, beyond U+10FFFF.
      {"--gr\xfc\xdf", "--gr\\xfc\\xdf"},
      {"--\xe2\x82", "--\\xe2\\x82"},
      {"--\xe2\x82-", "--\\xe2\\x82-"},
      {"--\xc0\xaf", "--\\xc0\\xaf"},
      {"--\xed\xa0\x80", "--\\xed\\xa0\\x80"},
      {"--\xf4\x90\x80\x80", "--\\xf4\\x90\\x80\\x80"},
      {"--\xff\xfe", "--\\xff\\xfe"},
      // A short option is shown as the character it is.
      {"-\xc3\xbc", "-\xc3\xbc"},
      {"-f\x9b", "-\\x9b"},
      {"-f\xc2\x9b", "-\\xc2\\x9b"},
      {"-\xe2\x82", "-\\xe2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.argument)));
    const Command command = ParseCommandLine({c.argument});
    ASSERT_EQ(command.action, CommandAction::kPrintError);
    EXPECT_EQ(command.text,
              "zendrivo: unknown option '" + std::string(c.shown) + "'\n" + std::string(kHint));
  }
}

TEST(CommandLineTest, HelpNamesTheOptionsExitStatusesAndEnvironment) {
  const std::string help = ParseCommandLine({"--help"}).text;
  ASSERT_TRUE(help.ends_with("\n"));
  for (const char* word : {"Esc", "--help", "--version", "Exit status", "NO_COLOR"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  // Each build names what it reads, and nothing it does not.
#ifdef _WIN32
  EXPECT_NE(help.find("TZ is not read"), std::string::npos);
  // The console shows the half-size digits in any code page.
  for (const char* word :
       {"TERM", "COLORTERM", "STY", "TMUX", "LC_ALL", "LC_CTYPE", "LANG", "UTF-8"}) {
    EXPECT_EQ(help.find(word), std::string::npos) << word;
  }
#else
  for (const char* word : {"TERM", "COLORTERM", "STY", "TMUX", "LC_ALL", "LC_CTYPE", "LANG", "TZ",
                           "in a UTF-8 locale"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
#endif
  std::size_t start = 0;
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 79u) << "fits an 80-column terminal: "
                                << help.substr(start, end - start);
  }
}

}  // namespace
}  // namespace zendrivo::clock
