#include "console/run_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace zendrivo::console {
namespace {

using namespace std::chrono_literals;

bool Contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// Carries out actions as a terminal that takes every byte, or as one that
// takes only `take` bytes of each write, and answers as the test says.
struct Driver {
  RunModel model;
  Millis now{1000};
  std::string written;  // every write, whole, as asked
  bool drops = false;   // the output's unread part can be dropped, as a terminal's can
  int dropped = 0;
  bool answers_in_wait = false;  // the terminal answers while an ending waits

  void Run(const Actions& actions, std::size_t take = SIZE_MAX) {
    if (actions.drop_unsent_output && drops) {
      ++dropped;
      Run(model.Dropped(now));
    }
    written += actions.write;
    if (!actions.write.empty()) {
      Run(model.Wrote(std::min(take, actions.write.size()), now));
    }
    if (actions.await_replies_until) {
      if (answers_in_wait) {
        while (model.RepliesDue(now)) model.Heard(Reply::kDeviceAttributes, now);
      }
      Run(model.RepliesAwaited(*actions.await_replies_until));
    }
  }
  void Start() {
    Run(model.Start(true));
    model.MayQuery();
    Run(model.Frame("frame", WindowPosition{23, 1}, now));
  }
  // The terminal answers the query: it has the protocol.
  void AnswerQuery(bool supported) {
    if (supported) model.Heard(Reply::kProtocolFlags, now);
    model.Heard(Reply::kDeviceAttributes, now);
  }
  // A supporting terminal, the protocol pushed and its request answered.
  void StartPushed() {
    Start();
    AnswerQuery(true);
    Run(model.TimePassed(now));
    model.Heard(Reply::kDeviceAttributes, now);
  }
};

// What every way out must leave, once its write went out whole and its
// replies were waited for (bytes only while the output takes them).
void ExpectAllGivenBack(const RunModel& model, Millis after_wait) {
  EXPECT_FALSE(model.settings_taken());
  if (!model.writes_closed()) {
    EXPECT_FALSE(model.screen_modes_given());
    EXPECT_FALSE(model.protocol_pushed());
  }
  EXPECT_FALSE(model.RepliesDue(after_wait));
  EXPECT_TRUE(model.armed().empty());
}

TEST(RunModelTest, StartTakesTheTerminalAndTheFirstFrameCarriesTheQuery) {
  Driver d;
  const Actions start = d.model.Start(true);
  EXPECT_TRUE(start.take_settings);
  EXPECT_EQ(start.write, "\x1b[?25l\x1b[?7l");
  ASSERT_TRUE(start.arm);
  EXPECT_EQ(*start.arm, "\x1b[0m\x1b[?7h\x1b[?25h");
  d.Run(start);
  d.model.MayQuery();
  const Actions first = d.model.Frame("frame", WindowPosition{25, 11}, d.now);
  EXPECT_EQ(first.write, std::string(kProtocolQuery) + "frame");
  ASSERT_TRUE(first.arm);
  EXPECT_EQ(*first.arm, "\x1b[25;11H\x1b[0m\x1b[?7h\x1b[?25h");
  d.Run(first);
  const Actions second = d.model.Frame("next", WindowPosition{25, 11}, d.now);
  EXPECT_EQ(second.write, "next");
  EXPECT_FALSE(second.arm) << "the same restore text is not armed again";
}

TEST(RunModelTest, TheProtocolIsPushedOnlyWhereTheTerminalSaysSo) {
  struct Case {
    const char* what;
    bool flags;
    bool attributes;
    Millis answered_after;
    bool pushed;
  };
  const Case cases[] = {
      {"flags, then attributes", true, true, 5ms, true},
      {"attributes alone", false, true, 5ms, false},
      {"flags, attributes never", true, false, 5ms, true},
      {"flags after the window", true, true, kReplyWindow, false},
      {"nothing", false, false, 5ms, false},
  };
  for (const Case& c : cases) {
    Driver d;
    d.Start();
    d.now += c.answered_after;
    if (c.flags) d.model.Heard(Reply::kProtocolFlags, d.now);
    if (c.attributes) d.model.Heard(Reply::kDeviceAttributes, d.now);
    d.now += kReplyWindow;
    const Actions passed = d.model.TimePassed(d.now);
    EXPECT_EQ(Contains(passed.write, kProtocolPush), c.pushed) << c.what;
    d.Run(passed);
    EXPECT_EQ(d.model.protocol_pushed(), c.pushed) << c.what;
  }
}

TEST(RunModelTest, AnEndingWaitsForRepliesOnlyWithinTheirWindow) {
  Driver d;
  d.Start();
  // Esc at once: the terminal may still answer, until a second after the
  // query went out.
  d.now += 200ms;
  Actions end = d.model.End(d.now);
  ASSERT_TRUE(end.await_replies_until);
  // But the program ends soon all the same.
  EXPECT_EQ(*end.await_replies_until, d.now + kEndReplyWait);
  EXPECT_TRUE(end.discard_input);
  EXPECT_TRUE(end.give_back_settings);
  EXPECT_TRUE(end.disarm);
  // Asked later, it waits only for what is left of the window.
  Driver later;
  later.Start();
  later.now += kReplyWindow - 100ms;
  end = later.model.End(later.now);
  ASSERT_TRUE(end.await_replies_until);
  EXPECT_EQ(*end.await_replies_until, Millis(1000) + kReplyWindow);

  // A terminal that never answers costs a later Esc nothing.
  Driver late;
  late.Start();
  late.now += kReplyWindow;
  end = late.model.End(late.now);
  EXPECT_FALSE(end.await_replies_until);
  EXPECT_FALSE(late.model.RepliesDue(late.now));
  // A reply that comes after all counts for nothing.
  late.model.Heard(Reply::kDeviceAttributes, late.now + 1s);
  EXPECT_FALSE(late.model.RepliesDue(late.now + 1s));
}

TEST(RunModelTest, AReplyToARequestGivenUpOnAnswersNoLaterOne) {
  Driver d;
  d.StartPushed();
  // A stop while nobody reads: its wait for the push's request runs out,
  // and what the terminal had not read is dropped, the request with it.
  d.drops = true;
  d.Run(d.model.Stop(d.now));
  d.Run(d.model.Continue(d.now));
  d.Run(d.model.Stop(d.now));
  ASSERT_EQ(d.dropped, 1);
  d.Run(d.model.Continue(d.now));
  ASSERT_TRUE(d.model.RepliesDue(d.now));
  // The terminal reads again and answers the old request, then the new one.
  d.model.Heard(Reply::kDeviceAttributes, d.now);
  EXPECT_TRUE(d.model.RepliesDue(d.now)) << "the old reply taken for the new one";
  d.model.Heard(Reply::kDeviceAttributes, d.now);
  EXPECT_FALSE(d.model.RepliesDue(d.now));
}

TEST(RunModelTest, APopThatDidNotReachTheTerminalIsNotFollowedByASecondPush) {
  Driver d;
  d.StartPushed();
  ASSERT_TRUE(d.model.protocol_pushed());
  // A stop while nobody reads: the restore text never goes out.
  const Actions stop = d.model.Stop(d.now);
  EXPECT_TRUE(Contains(stop.write, kProtocolPop));
  d.Run(stop, 0);
  EXPECT_TRUE(d.model.protocol_pushed());
  const Actions resumed = d.model.Continue(d.now);
  EXPECT_FALSE(Contains(resumed.write, kProtocolPush)) << "pushed twice";
  d.Run(resumed);
  ASSERT_TRUE(resumed.arm);
  EXPECT_TRUE(Contains(*resumed.arm, kProtocolPop));
  // The next way out pops the one level that is pushed.
  const Actions end = d.model.End(d.now);
  EXPECT_TRUE(Contains(end.write, kProtocolPop));
  d.Run(end);
  ExpectAllGivenBack(d.model, d.now + kReplyWindow);
}

// A terminal that does not read what the clock writes (a stalled output)
// would read the requests after the shell has it, and answer the shell.
TEST(RunModelTest, AHandBackTheTerminalDoesNotReadDropsWhatItHasNotRead) {
  const struct {
    const char* what;
    std::size_t take;  // what the output takes of the restore
    bool answers;      // the terminal answers while the ending waits
    int dropped;
  } cases[] = {
      {"the restore taken, no reply", SIZE_MAX, false, 1},
      {"the restore not taken whole", 3, false, 1},
      {"a terminal that reads and answers", SIZE_MAX, true, 0},
  };
  for (const auto& c : cases) {
    Driver d;
    d.drops = true;
    d.answers_in_wait = c.answers;
    d.StartPushed();
    // A continue pushes again, with its request, into an output nobody
    // reads any more.
    d.Run(d.model.Stop(d.now));
    d.Run(d.model.Continue(d.now));
    ASSERT_TRUE(d.model.RepliesDue(d.now)) << c.what;
    d.now += 100ms;
    const Actions end = d.model.End(d.now);
    ASSERT_TRUE(Contains(end.write, kProtocolPop)) << c.what;
    d.written.clear();
    d.Run(end, c.take);
    EXPECT_EQ(d.dropped, c.dropped) << c.what;
    if (c.dropped > 0) {
      // The restore again, whole, pop included: the push may have reached
      // the terminal before it stopped reading.
      EXPECT_EQ(d.written, end.write + end.write) << c.what;
    }
    ExpectAllGivenBack(d.model, d.now);
    d.model.Heard(Reply::kDeviceAttributes, d.now);
    EXPECT_FALSE(d.model.RepliesDue(d.now)) << c.what;
  }
}

TEST(RunModelTest, APushCutShortCountsForNothing) {
  Driver d;
  d.Start();
  d.AnswerQuery(true);
  const Actions push = d.model.TimePassed(d.now);
  ASSERT_TRUE(push.arm);
  EXPECT_TRUE(Contains(*push.arm, kProtocolPop)) << "armed before the push is out";
  d.Run(push, kProtocolPush.size() - 1);
  EXPECT_FALSE(d.model.protocol_pushed());
  EXPECT_FALSE(Contains(d.model.armed(), kProtocolPop));
  // It goes out again later, whole.
  const Actions again = d.model.TimePassed(d.now);
  EXPECT_TRUE(Contains(again.write, kProtocolPush));
}

TEST(RunModelTest, AStopHandsEverythingBackAndTheContinueTakesItAgain) {
  Driver d;
  d.StartPushed();
  const Actions stop = d.model.Stop(d.now);
  EXPECT_TRUE(stop.discard_input);
  EXPECT_TRUE(stop.give_back_settings);
  EXPECT_TRUE(stop.disarm);
  d.Run(stop);
  EXPECT_EQ(d.model.phase(), RunModel::Phase::kStopped);
  EXPECT_FALSE(d.model.protocol_pushed());
  EXPECT_FALSE(d.model.KeysUnderProtocol());
  // A second stop right after finds nothing more to give back.
  EXPECT_TRUE(d.model.Stop(d.now).write.empty());
  const Actions resumed = d.model.Continue(d.now);
  EXPECT_TRUE(resumed.take_settings);
  EXPECT_TRUE(Contains(resumed.write, "\x1b[?25l"));
  EXPECT_TRUE(Contains(resumed.write, kProtocolPush));
  d.Run(resumed);
  EXPECT_TRUE(d.model.protocol_pushed());
}

TEST(RunModelTest, AVanishedTerminalIsLeftAlone) {
  Driver d;
  d.StartPushed();
  const Actions gone = d.model.Abandon(d.now);
  EXPECT_TRUE(gone.write.empty());
  EXPECT_FALSE(gone.give_back_settings);
  EXPECT_TRUE(gone.disarm);
  EXPECT_EQ(d.model.phase(), RunModel::Phase::kAbandoned);
  EXPECT_TRUE(d.model.End(d.now).write.empty());

  // When a write found it gone, the input's settings still go back.
  Driver failed;
  failed.StartPushed();
  failed.model.WriteFailed();
  const Actions out = failed.model.Abandon(failed.now);
  EXPECT_TRUE(out.write.empty());
  EXPECT_TRUE(out.give_back_settings);
  EXPECT_TRUE(out.discard_input);
}

TEST(RunModelTest, TheLongestRestoreTextIsTheBound) {
  Driver d;
  d.StartPushed();
  d.Run(d.model.Frame("f", WindowPosition{1'000'000, 70'000}, d.now));
  EXPECT_EQ(d.model.armed().size(), kLongestRestoreText);
  EXPECT_TRUE(d.model.armed().starts_with("\x1b[65535;65535H"));
}

// Long random runs of events: after each, the armed text is what an ending
// would write, and after every ending everything is given back.
TEST(RunModelTest, EveryWayOutFromEveryStateGivesEverythingBack) {
  std::uint32_t seed = std::random_device{}();
  if (const char* replay = std::getenv("ZENDRIVO_MODEL_SEED")) {
    seed = static_cast<std::uint32_t>(std::strtoul(replay, nullptr, 10));
  }
  SCOPED_TRACE("ZENDRIVO_MODEL_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  const auto chance = [&](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
  };
  for (int run = 0; run < 300 && !HasFailure(); ++run) {
    Driver d;
    d.drops = chance(50);
    const bool answers = chance(60);
    const bool supports = chance(60);
    d.Start();
    for (int step = 0; step < 60 && !HasFailure(); ++step) {
      // A write taken whole, cut short or not at all.
      const std::size_t take =
          chance(70) ? SIZE_MAX : std::uniform_int_distribution<std::size_t>(0, 12)(random);
      d.now += Millis(std::uniform_int_distribution<int>(0, 400)(random));
      switch (std::uniform_int_distribution<int>(0, 7)(random)) {
        case 0: d.Run(d.model.Frame("frame", WindowPosition{23, 1}, d.now), take); break;
        case 1:
          if (answers && d.model.RepliesDue(d.now)) {
            if (supports) d.model.Heard(Reply::kProtocolFlags, d.now);
            d.model.Heard(Reply::kDeviceAttributes, d.now);
          }
          break;
        case 2: d.Run(d.model.TimePassed(d.now), take); break;
        case 3: d.Run(d.model.Stop(d.now), take); break;
        case 4: d.Run(d.model.Continue(d.now), take); break;
        case 5: d.model.Heard(Reply::kDeviceAttributes, d.now); break;
        case 6:
          if (chance(10)) d.model.WriteFailed();
          break;
        default: break;
      }
      if (d.model.phase() == RunModel::Phase::kRunning) {
        // A fatal signal now restores what an ending would.
        RunModel copy = d.model;
        const Actions end = copy.End(d.now);
        if (!end.write.empty()) {
          EXPECT_EQ(end.write, d.model.armed());
        }
        EXPECT_TRUE(Contains(d.model.armed(), kProtocolPop) || !d.model.protocol_pushed());
      }
    }
    // One random ending, its write taken whole.
    const bool gone = chance(10);
    const Actions end = gone ? d.model.Abandon(d.now) : d.model.End(d.now);
    d.Run(end);
    const Millis after = end.await_replies_until ? *end.await_replies_until : d.now;
    EXPECT_TRUE(end.disarm || d.model.phase() == RunModel::Phase::kEnded);
    if (d.model.phase() == RunModel::Phase::kEnded) ExpectAllGivenBack(d.model, after);
    EXPECT_FALSE(d.model.RepliesDue(d.now + kReplyWindow));
  }
}

}  // namespace
}  // namespace zendrivo::console
