// Storms: the window resized hundreds of times as fast as it can be, and
// floods of input. The clock survives them, shows its picture and still
// hears signals.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstddef>
#include <random>
#include <string>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

TEST(HostileTest, StormOfResizesEndsWithACorrectPicture) {
  TerminalSession session(ClockStoppedAt(kStoppedTime));
  ASSERT_TRUE(WaitsForPicture(session, StoppedPicture()));
  std::mt19937 random(20240307);
  std::uniform_int_distribution<int> columns(1, 250);
  std::uniform_int_distribution<int> rows(1, 80);
  for (int k = 0; k < 500; ++k) session.Resize(columns(random), rows(random));
  session.Resize(80, 25);
  EXPECT_TRUE(WaitsForPicture(session, StoppedPicture()));
  ASSERT_TRUE(session.Running());
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  EXPECT_TRUE(ShowsOneOf(session.Screen(), {StoppedPicture()}));
  EXPECT_TRUE(Restored(session));
}

// `size` random bytes, every value but ESC.
std::string RandomInput(std::mt19937& random, std::size_t size) {
  std::uniform_int_distribution<int> byte(0, 254);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    const int value = byte(random);
    c = static_cast<char>(value < 0x1b ? value : value + 1);
  }
  return bytes;
}

// Random bytes hold every control character, broken UTF-8 and C1 codes,
// but no ESC, so no key among them ends the clock. They are sent in
// pieces: each write waits while the terminal's input is full, until the
// clock has read some.
TEST(HostileTest, MebibyteOfRandomInputChangesNothingUntilEsc) {
  TerminalSession session(ClockStoppedAt(kStoppedTime));
  ASSERT_TRUE(WaitsForPicture(session, StoppedPicture()));
  std::mt19937 random(1);
  constexpr std::size_t kPiece = 4096;
  for (std::size_t sent = 0; sent < (std::size_t{1} << 20); sent += kPiece) {
    session.Send(RandomInput(random, kPiece));
  }
  EXPECT_TRUE(session.Running());
  EXPECT_TRUE(ShowsOneOf(session.Screen(), {StoppedPicture()})) << "nothing echoed, nothing drawn";
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  EXPECT_TRUE(ShowsOneOf(session.Screen(), {StoppedPicture()}));
  EXPECT_TRUE(Restored(session));
}

// Input that never pauses must not keep the clock from hearing a signal.
TEST(HostileTest, EndsBySigtermWhileItsInputNeverPauses) {
  SessionOptions options = ClockStoppedAt(kStoppedTime);
  options.input = Input::kFile;
  options.input_file = "/dev/zero";
  TerminalSession session(options);
  ASSERT_TRUE(WaitsForPicture(session, StoppedPicture()));
  session.Signal(SIGTERM);
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::KilledBy(SIGTERM));
  EXPECT_TRUE(Restored(session));
}

// A parent may start the clock with signals blocked; the clock hears the
// ones it answers all the same.
TEST(HostileTest, SignalsBlockedByTheParentAreHeard) {
  SessionOptions options = ClockStoppedAt(kStoppedTime);
  options.blocked_signals = {SIGWINCH, SIGTERM};
  TerminalSession session(options);
  ASSERT_TRUE(WaitsForPicture(session, StoppedPicture()));
  session.Resize(100, 30);
  EXPECT_TRUE(WaitsForPicture(session, StoppedPicture())) << "centred in the larger window";
  session.Signal(SIGTERM);
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::KilledBy(SIGTERM));
  EXPECT_TRUE(Restored(session));
}

}  // namespace
}  // namespace zendrivo::e2e
