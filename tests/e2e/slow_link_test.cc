// A terminal that reads slowly: over a serial line, or behind a relay that
// takes everything at once and passes it on slowly (ssh over a congested
// link). The time on the screen stays current, Esc ends the clock, and the
// restore reaches the terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

using std::chrono::milliseconds;

struct LinkCase {
  const char* name;
  int rate;  // bytes a second
  bool relay;
};

void PrintTo(const LinkCase& param, std::ostream* out) { *out << param.name; }

class SlowLinkTest : public ::testing::TestWithParam<LinkCase> {};

// Whether the screen shows one of the pictures from `behind` seconds ago
// to now, the time rounded to the second as the clock shows it.
bool ShowsCurrentTime(const ScreenState& screen, int behind) {
  const std::time_t now = std::time(nullptr);
  return ShowsOneOf(screen, PicturesFrom(now - behind, behind + 2));
}

TEST_P(SlowLinkTest, TheTimeShownStaysCurrentAndEscEndsTheClock) {
  SessionOptions options = RealClock();
  options.as_job = true;
  options.read_rate = GetParam().rate;
  options.relay = GetParam().relay;
  TerminalSession session(options);
  // A clock that writes every frame whole falls seconds behind within
  // half a minute over these links; a paced one shows the time of the
  // last two seconds again and again. The first picture takes seconds to
  // arrive: the time is looked at from the twelfth second on.
  const std::time_t start = std::time(nullptr);
  const auto current_later = [&](const ScreenState& screen) {
    return std::time(nullptr) >= start + 12 && ShowsCurrentTime(screen, 2);
  };
  EXPECT_TRUE(session.WaitFor(current_later, milliseconds(40'000)))
      << "the time shown is not current";
  EXPECT_TRUE(session.WaitFor(current_later, milliseconds(10'000)))
      << "the time shown did not stay current";
  session.PressEsc();
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  EXPECT_TRUE(Restored(session));
  // Through a relay, an answer on its way when the clock ends reaches the
  // shell: the clock cannot drop what the relay holds.
  if (!GetParam().relay) {
    EXPECT_EQ(session.InputLeft(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Links, SlowLinkTest,
                         ::testing::Values(LinkCase{"SerialLine960", 960, false},
                                           LinkCase{"Relay1200", 1200, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace zendrivo::e2e
