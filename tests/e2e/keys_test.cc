// Keys other than Esc: read, ignored, never echoed; the clock runs on.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

struct KeyCase {
  const char* name;
  // Sent 5 ms apart, as a terminal delivers a key in pieces.
  std::vector<std::string_view> pieces;
};

void PrintTo(const KeyCase& param, std::ostream* out) { *out << param.name; }

class KeyTest : public ::testing::TestWithParam<KeyCase> {};

// The next second's redraw shows that the program still runs and reads its
// input, and that the key left no trace on the screen.
TEST_P(KeyTest, LeavesTheClockRunningAndTheScreenAsItWas) {
  TerminalSession session(ClockAt("2024-03-07 12:34:55.6"));
  ASSERT_TRUE(WaitsForPicture(session, ClockPicture("12:34:56", "07.03.2024")));
  bool first = true;
  for (const std::string_view piece : GetParam().pieces) {
    if (!first) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    first = false;
    session.Send(piece);
  }
  EXPECT_TRUE(WaitsForPicture(session, ClockPicture("12:34:57", "07.03.2024")));
  EXPECT_TRUE(session.Running());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTest,
    ::testing::Values(
        KeyCase{"Letters", {"aqxQX"}}, KeyCase{"Enter", {"\r"}}, KeyCase{"Backspace", {"\x7f"}},
        KeyCase{"Tab", {"\t"}}, KeyCase{"CtrlC", {"\x03"}}, KeyCase{"CtrlZ", {"\x1a"}},
        KeyCase{"CtrlBackslash", {"\x1c"}}, KeyCase{"CtrlS", {"\x13"}}, KeyCase{"F1", {"\x1bOP"}},
        KeyCase{"F5", {"\x1b[15~"}}, KeyCase{"F12", {"\x1b[24~"}}, KeyCase{"Up", {"\x1b[A"}},
        KeyCase{"Down", {"\x1b[B"}}, KeyCase{"Right", {"\x1b[C"}}, KeyCase{"Left", {"\x1b[D"}},
        KeyCase{"ApplicationArrows", {"\x1bOA\x1bOD"}}, KeyCase{"Home", {"\x1b[H"}},
        KeyCase{"End", {"\x1b[F"}}, KeyCase{"HomeEndOtherForms", {"\x1b[1~\x1b[4~\x1bOH\x1bOF"}},
        KeyCase{"PageUp", {"\x1b[5~"}}, KeyCase{"PageDown", {"\x1b[6~"}},
        KeyCase{"Insert", {"\x1b[2~"}}, KeyCase{"Delete", {"\x1b[3~"}}, KeyCase{"AltX", {"\x1bx"}},
        KeyCase{"UmlautA", {"\xc3\xa4"}}, KeyCase{"ShiftedArrow", {"\x1b[1;2A"}},
        KeyCase{"EscThenArrowTail5msLater", {"\x1b", "[A"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace zendrivo::e2e
