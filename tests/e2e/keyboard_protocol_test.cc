// On a terminal with the kitty keyboard protocol, Esc arrives as CSI 27 u
// and ends the clock at once; the protocol is popped on every way out, and
// no reply to the clock's queries is left for the shell. Such a terminal
// has synchronized output too, as kitty does.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

SessionOptions KittyClock() {
  SessionOptions options = ClockStoppedAt(kStoppedTime);
  options.kitty_keyboard = true;
  // A holder stays on the terminal after the clock, as the shell does, and
  // tells what input the clock left there.
  options.as_job = true;
  return options;
}

bool Pushed(const KeyboardProtocolState& state) { return state.flags == 1; }

TEST(KeyboardProtocolTest, PushedOnceSupportedAndPoppedOnEsc) {
  TerminalSession session(KittyClock());
  ASSERT_TRUE(WaitsForPicture(session, StoppedPicture()));
  ASSERT_TRUE(session.WaitForProtocol(Pushed, kDeadline));
  const KeyboardProtocolState running = session.KeyboardProtocol();
  EXPECT_EQ(running.queries, 1);
  EXPECT_EQ(running.pushes, 1);
  // One request with the query, one checking the first status answer,
  // one after the push.
  EXPECT_TRUE(session.WaitForProtocol(
      [](const KeyboardProtocolState& state) { return state.attribute_requests == 3; }, kDeadline));

  session.PressEsc();
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  const KeyboardProtocolState ended = session.KeyboardProtocol();
  EXPECT_EQ(ended.pops, 1);
  EXPECT_EQ(ended.flags, 0);
  EXPECT_EQ(session.InputLeft(), 0);
  EXPECT_TRUE(ShowsOneOf(session.Screen(), {StoppedPicture()}));
  EXPECT_TRUE(Restored(session));
}

// Under the protocol the ESC byte only begins a sequence: alone it is no
// Esc, however long nothing follows, and the next second still comes.
TEST(KeyboardProtocolTest, LoneEscByteIsNoEscOnceTheProtocolIsOn) {
  SessionOptions options = KittyClock();
  options.environment = ClockAt("2024-03-07 12:34:55.6").environment;
  TerminalSession session(options);
  ASSERT_TRUE(WaitsForPicture(session, ClockPicture("12:34:56", "07.03.2024")));
  ASSERT_TRUE(session.WaitForProtocol(
      [](const KeyboardProtocolState& state) { return state.attribute_requests == 3; }, kDeadline));
  session.Send("\x1b");
  ASSERT_TRUE(WaitsForPicture(session, ClockPicture("12:34:57", "07.03.2024")));
  EXPECT_TRUE(session.Running());
  // An arrow whose tail comes a second later is still no Esc.
  session.Send("[A\x1b[99;5u");
  ASSERT_TRUE(WaitsForPicture(session, ClockPicture("12:34:58", "07.03.2024")));
  EXPECT_TRUE(session.Running());
  session.PressEsc();
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  EXPECT_EQ(session.InputLeft(), 0);
}

// Pressed before the terminal has even been asked: the replies still come
// after it, and the clock reads them away before it hands the terminal
// back. Typed ahead in the protocol's form (as a terminal that an earlier
// program left in the protocol sends it), the Esc ends the first pass
// before any reply can have come.
TEST(KeyboardProtocolTest, EscAtTheStartLeavesNoReplyForTheShell) {
  for (const bool typed_ahead : {false, true}) {
    SessionOptions options = KittyClock();
    if (typed_ahead) options.queued_input = "\x1b[27u";
    TerminalSession session(options);
    if (!typed_ahead) session.PressEsc();
    EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0)) << typed_ahead;
    EXPECT_EQ(session.InputLeft(), 0) << typed_ahead;
    const KeyboardProtocolState ended = session.KeyboardProtocol();
    EXPECT_EQ(ended.pops, ended.pushes) << typed_ahead;
    EXPECT_TRUE(Restored(session)) << typed_ahead;
  }
}

// kitty has synchronized output: once it has said so, each frame is one
// update, begun and ended, and the ending's restore ends one as well.
TEST(SynchronizedOutputTest, EachFrameIsAnUpdateWhereTheTerminalHasThem) {
  SessionOptions options = KittyClock();
  options.environment = ClockAt("2024-03-07 12:34:55.6").environment;
  TerminalSession session(options);
  ASSERT_TRUE(WaitsForPicture(session, ClockPicture("12:34:57", "07.03.2024")));
  const KeyboardProtocolState running = session.KeyboardProtocol();
  EXPECT_EQ(running.synchronized_queries, 1);
  EXPECT_GE(running.updates_begun, 1);
  EXPECT_EQ(running.updates_ended, running.updates_begun);
  EXPECT_FALSE(running.updating);
  session.PressEsc();
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  const KeyboardProtocolState ended = session.KeyboardProtocol();
  EXPECT_EQ(ended.updates_ended, ended.updates_begun + 1);
  EXPECT_FALSE(ended.updating);
  EXPECT_EQ(session.InputLeft(), 0);
  EXPECT_TRUE(ShowsOneOf(session.Screen(), {ClockPicture("12:34:57", "07.03.2024"),
                                            ClockPicture("12:34:58", "07.03.2024")}));
}

class KeyboardProtocolSignalTest : public ::testing::TestWithParam<int> {};

// A terminating signal, and one that kills through the prepared restore
// (SIGSEGV), both pop the protocol.
TEST_P(KeyboardProtocolSignalTest, PopsTheProtocol) {
  TerminalSession session(KittyClock());
  ASSERT_TRUE(WaitsForPicture(session, StoppedPicture()));
  ASSERT_TRUE(session.WaitForProtocol(Pushed, kDeadline));
  session.Signal(GetParam());
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::KilledBy(GetParam()));
  EXPECT_EQ(session.KeyboardProtocol().pops, 1);
  EXPECT_EQ(session.KeyboardProtocol().flags, 0);
  // The restore ends an update too, for a frame the signal cut short.
  EXPECT_GT(session.KeyboardProtocol().updates_ended, session.KeyboardProtocol().updates_begun);
  EXPECT_FALSE(session.KeyboardProtocol().updating);
  EXPECT_TRUE(Restored(session));
}

INSTANTIATE_TEST_SUITE_P(Signals, KeyboardProtocolSignalTest, ::testing::Values(SIGTERM, SIGSEGV),
                         [](const auto& param_info) {
                           return std::string(sigabbrev_np(param_info.param));
                         });

TEST(KeyboardProtocolTest, PoppedForAStopAndPushedAgainAfterIt) {
  TerminalSession session(KittyClock());
  ASSERT_TRUE(WaitsForPicture(session, StoppedPicture()));
  ASSERT_TRUE(session.WaitForProtocol(Pushed, kDeadline));
  session.Signal(SIGTSTP);
  ASSERT_TRUE(session.WaitUntilStopped(kDeadline));
  EXPECT_TRUE(session.WaitForProtocol(
      [](const KeyboardProtocolState& state) { return state.pops == 1 && state.flags == 0; },
      kDeadline));
  session.Signal(SIGCONT);
  EXPECT_TRUE(session.WaitForProtocol(
      [](const KeyboardProtocolState& state) { return state.pushes == 2 && state.flags == 1; },
      kDeadline));
  EXPECT_TRUE(WaitsForPicture(session, StoppedPicture()));
  session.PressEsc();
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  EXPECT_EQ(session.KeyboardProtocol().pops, 2);
  EXPECT_EQ(session.InputLeft(), 0);
}

// libvterm answers the device attributes request but not the query: the
// protocol is never pushed, and Esc is the ESC byte, as before.
TEST(KeyboardProtocolTest, NotPushedWhereTheTerminalDoesNotSaySo) {
  SessionOptions options = ClockStoppedAt(kStoppedTime);
  options.as_job = true;
  const OutputRecording recording(options);
  TerminalSession session(options);
  ASSERT_TRUE(WaitsForPicture(session, StoppedPicture()));
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  EXPECT_EQ(session.InputLeft(), 0);
  const std::string output = recording.Bytes();
  EXPECT_NE(output.find("\x1b[?u"), std::string::npos) << "asked";
  EXPECT_EQ(output.find("\x1b[>1u"), std::string::npos) << "never pushed";
  EXPECT_NE(output.find("\x1b[?2026$p"), std::string::npos) << "asked for updates";
  EXPECT_EQ(output.find("\x1b[?2026h"), std::string::npos) << "never an update";
  EXPECT_EQ(output.find("\x1b[<u"), std::string::npos) << "nothing to pop";
}

// Over a slow or bursty link the reply's ESC may come long before the rest
// (libvterm's reply here: the protocol is not known yet). It is no Esc: the
// clock reads the reply and goes on past the reply's window; an Esc pressed
// then ends it, and no reply is left for the shell.
TEST(KeyboardProtocolTest, AReplyWhoseEscComesFarAheadIsNoEsc) {
  for (const int lead_ms : {100, 500}) {
    SessionOptions options = ClockAt("2024-03-07 12:34:55.6");
    options.as_job = true;
    options.answer_lead = std::chrono::milliseconds(lead_ms);
    TerminalSession session(options);
    ASSERT_TRUE(WaitsForPicture(session, ClockPicture("12:34:56", "07.03.2024"))) << lead_ms;
    ASSERT_TRUE(WaitsForPicture(session, ClockPicture("12:34:58", "07.03.2024"))) << lead_ms;
    EXPECT_TRUE(session.Running()) << lead_ms;
    session.PressEsc();
    EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0)) << lead_ms;
    EXPECT_EQ(session.InputLeft(), 0) << lead_ms;
    EXPECT_TRUE(Restored(session)) << lead_ms;
  }
}

// Esc pressed while the reply's rest is still on its way ends the clock
// all the same, and the reply is read away before the shell gets the
// terminal.
TEST(KeyboardProtocolTest, EscWhileASplitReplyIsOnItsWayEndsTheClock) {
  SessionOptions options = ClockStoppedAt(kStoppedTime);
  options.as_job = true;
  options.answer_lead = std::chrono::milliseconds(500);
  TerminalSession session(options);
  ASSERT_TRUE(WaitsForPicture(session, StoppedPicture()));
  session.PressEsc();
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
  EXPECT_EQ(session.InputLeft(), 0);
  EXPECT_TRUE(ShowsOneOf(session.Screen(), {StoppedPicture()}));
  EXPECT_TRUE(Restored(session));
}

// A crash while the reply to the start-up request is still on its way:
// the crash's restore reads it away before the shell gets the terminal.
class CrashWhileAReplyIsDueTest : public ::testing::TestWithParam<int> {};

TEST_P(CrashWhileAReplyIsDueTest, LeavesNoReplyForTheShell) {
  SessionOptions options = ClockStoppedAt(kStoppedTime);
  options.as_job = true;
  options.answer_lead = std::chrono::milliseconds(100);
  TerminalSession session(options);
  // The request goes out with the first picture.
  ASSERT_TRUE(WaitsForPicture(session, StoppedPicture()));
  session.Signal(GetParam());
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::KilledBy(GetParam()));
  EXPECT_EQ(session.InputLeft(), 0) << ::testing::PrintToString(session.InputLeftBytes());
  EXPECT_TRUE(Restored(session));
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashWhileAReplyIsDueTest, ::testing::Values(SIGSEGV, SIGABRT),
                         [](const auto& param_info) {
                           return std::string(sigabbrev_np(param_info.param));
                         });

}  // namespace
}  // namespace zendrivo::e2e
