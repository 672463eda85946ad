// The complete picture, colours included, on the terminals people use: the
// colour depth and the character set come from the environment.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

struct TerminalType {
  const char* name;
  std::vector<std::string> environment;
  // How the light grey ground arrives: an ANSI colour, a palette entry, or
  // 256 + its RGB value.
  int grey;
};

void PrintTo(const TerminalType& param, std::ostream* out) { *out << param.name; }

class TerminalTypeTest : public ::testing::TestWithParam<TerminalType> {};

// The clock at a pinned time with `settings` ("NAME=value") replacing the
// usual ones.
SessionOptions ClockWith(const std::vector<std::string>& settings) {
  SessionOptions options = ClockAt("2024-03-07 12:34:55.6");
  for (const std::string& setting : settings) SetVariable(options, setting);
  return options;
}

TEST_P(TerminalTypeTest, ShowsTheCompletePicture) {
  TerminalSession session(ClockWith(GetParam().environment));
  EXPECT_TRUE(WaitsForPicture(session, ClockPicture("12:34:56", "07.03.2024")));
  EXPECT_EQ(session.Screen().at(2, 2).style.background, GetParam().grey);
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  EXPECT_TRUE(Restored(session));
}

INSTANTIATE_TEST_SUITE_P(
    Environments, TerminalTypeTest,
    ::testing::Values(
        TerminalType{"TrueColour", {"TERM=xterm-256color", "COLORTERM=truecolor"}, 256 + 0xaaaaaa},
        TerminalType{"TwentyFourBit", {"TERM=xterm-256color", "COLORTERM=24bit"}, 256 + 0xaaaaaa},
        TerminalType{"Palette256", {"TERM=xterm-256color"}, 248},
        TerminalType{"Xterm", {"TERM=xterm"}, 7}, TerminalType{"Screen", {"TERM=screen"}, 7},
        TerminalType{"LinuxConsole", {"TERM=linux"}, 7},
        TerminalType{"CLocale", {"TERM=xterm-256color", "LANG=C", "LC_ALL=", "LC_CTYPE="}, 248},
        TerminalType{"Utf8Locale", {"TERM=xterm", "LC_ALL=C.UTF-8"}, 7}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Without colours (no colour sequence at all) the blocks are drawn in
// reverse video, so the digits and the frame stay visible; the text stays
// as it is.
TEST(NoColourTerminalTest, DrawsBlocksInReverseVideo) {
  const std::vector<std::vector<std::string>> environments = {
      {"TERM=vt100"},
      {"TERM=vt220"},
      {"TERM=xterm-mono"},
      {"TERM=linux-m"},
      {"TERM=xterm-256color", "COLORTERM=truecolor", "NO_COLOR=1"},
  };
  for (const std::vector<std::string>& environment : environments) {
    const std::string term = ::testing::PrintToString(environment);
    TerminalSession session(ClockWith(environment));
    const Picture picture = ClockPicture("12:34:56", "07.03.2024");
    const auto reverse_where_blocks = [&](const ScreenState& screen) {
      for (int row = 1; row <= kPictureRows; ++row) {
        for (int column = 1; column <= kPictureColumns; ++column) {
          const char wanted =
              picture.text[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
          const Cell& cell = screen.at(row, column);
          if (cell.style.reverse != (wanted == '#')) return false;
          if (cell.style.foreground != kDefaultColour) return false;
          if (cell.style.background != kDefaultColour) return false;
          if (cell.text != std::string(1, wanted == '#' ? ' ' : wanted)) return false;
        }
      }
      return true;
    };
    EXPECT_TRUE(session.WaitFor(reverse_where_blocks, kDeadline)) << term;
    session.Send("\x1b");
    EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0)) << term;
    EXPECT_TRUE(Restored(session)) << term;
  }
}

}  // namespace
}  // namespace zendrivo::e2e
