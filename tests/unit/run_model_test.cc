#include "console/run_model.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace zendrivo::console {
namespace {

using namespace std::chrono_literals;

bool Contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

constexpr std::string_view kSynchronizedOutputRequest = "\x1b[?2026$p";

// A terminal behind its output queue, as far as a run can change it. A
// write takes what fits in the queue; the terminal reads the queue while it
// reads, and acts on what it reads: the cursor, autowrap, the protocol's
// stack of flags, and the requests, which it answers onto its input. While
// its settings are not raw its input is the shell's: an answer that lands
// there is typed into the shell. A drop empties the queue; the clock cannot
// know whether a push or a pop it sent had reached the terminal before the
// drop, and pops to be sure: after a drop, a pop with none of the clock's
// levels left is forgiven. A slow terminal reads `rate` bytes a second
// while it reads; its answers may take `answer_delay` to come back.
struct FakeTerminal {
  std::size_t capacity = SIZE_MAX;  // what the queue holds while nobody reads
  bool reading = true;
  int rate = 0;  // bytes a second while reading; 0: all at once
  Millis answer_delay{0};
  bool answers = true;         // answers the device attributes requests
  bool answers_status = true;  // answers the status requests, as st does not
  bool supports = true;        // has the protocol: answers its query with its flags
  bool synchronizes = false;   // has synchronized output, and says so
  bool gone = false;           // refuses every write, and reads nothing more

  bool raw = false;
  bool cursor_hidden = false;
  bool autowrap_off = false;
  bool updating = false;           // an update begun, not ended: it shows nothing new
  int pushed = 0;                  // levels of the protocol pushed by the clock
  bool popped_the_shells = false;  // a pop with none of the clock's levels left
  std::string armed;               // what a fatal signal would write now
  std::deque<Reply> input;         // answers the clock has not read yet
  // When each request whose answer went to the shell had been written.
  std::vector<Millis> answered_to_the_shell;
  // Answers to the status requests that pace the output, which the shell
  // must never get from a terminal the clock writes to directly.
  int status_to_the_shell = 0;
  bool answered_late = false;

  std::string queue;  // written, not read yet
  std::vector<Millis> queued_at;
  std::string sequence;  // an escape sequence read in part
  bool dropped = false;
  // A slow reader's: when it last read, and the part of a byte it may read.
  Millis last_read{0};
  double readable = 0;
  // Answers on their way back: when they arrive, and when their request
  // had been written.
  struct OnTheWay {
    Millis arrival;
    Reply reply;
    Millis written;
  };
  std::deque<OnTheWay> on_the_way;
  Millis reading_at{0};  // the instant of what it reads now

  std::size_t Take(std::string_view bytes, Millis now) {
    const bool keeps_up = reading && rate == 0;
    const std::size_t room = keeps_up ? SIZE_MAX : capacity - std::min(capacity, queue.size());
    const std::size_t taken = std::min(room, bytes.size());
    queue.append(bytes.substr(0, taken));
    queued_at.insert(queued_at.end(), taken, now);
    Advance(now);
    return taken;
  }
  // Time passes until `now`: a reader reads what it can, and answers that
  // have come back arrive.
  void Advance(Millis now) {
    if (reading && rate == 0) {
      Read(now);
    } else if (reading && !gone) {
      readable += static_cast<double>((now - last_read).count()) * rate / 1000;
      const auto count = std::min(queue.size(), static_cast<std::size_t>(readable));
      readable -= static_cast<double>(count);
      if (count == queue.size()) readable = 0;
      reading_at = now;
      for (std::size_t k = 0; k < count; ++k) Feed(queue[k], queued_at[k], now);
      queue.erase(0, count);
      queued_at.erase(queued_at.begin(), queued_at.begin() + static_cast<std::ptrdiff_t>(count));
    }
    last_read = now;
    while (!on_the_way.empty() && on_the_way.front().arrival <= now) {
      Arrive(on_the_way.front());
      on_the_way.pop_front();
    }
  }
  void Drop() {
    dropped = true;
    queue.clear();
    queued_at.clear();
  }
  // Reads what waits in the queue, at `now`.
  void Read(Millis now) {
    if (gone) return;
    reading_at = now;
    for (std::size_t k = 0; k < queue.size(); ++k) Feed(queue[k], queued_at[k], now);
    Drop();
  }
  void Feed(char byte, Millis written, Millis now) {
    // An ESC abandons a sequence cut short.
    if (byte == '\x1b') {
      sequence = byte;
      return;
    }
    if (sequence.empty()) return;  // text
    sequence += byte;
    if (sequence.size() < 3 || byte < '@' || byte > '~') return;
    // An answer after its request's window is one the clock can take for
    // the answer to a later request.
    if (control_is_request() &&
        now >= written + (sequence == kStatusRequest ? kStatusWindow : kReplyWindow)) {
      answered_late = true;
    }
    Act(sequence, written);
    sequence.clear();
  }
  bool control_is_request() const {
    return (sequence == "\x1b[c" && answers) ||
           (sequence == kStatusRequest && answers && answers_status) ||
           (sequence == "\x1b[?u" && supports) ||
           (sequence == kSynchronizedOutputRequest && synchronizes);
  }
  void Act(std::string_view control, Millis written) {
    if (control == "\x1b[?25l") cursor_hidden = true;
    if (control == "\x1b[?25h") cursor_hidden = false;
    if (control == "\x1b[?7l") autowrap_off = true;
    if (control == "\x1b[?7h") autowrap_off = false;
    if (control == kProtocolPush) ++pushed;
    if (control == kProtocolPop) {
      if (pushed == 0 && !dropped) popped_the_shells = true;
      pushed = std::max(0, pushed - 1);
    }
    if (control == kBeginUpdate) updating = true;
    if (control == kEndUpdate) updating = false;
    if (control == "\x1b[?u" && supports) Answer(Reply::kProtocolFlags, written);
    if (control == kSynchronizedOutputRequest && synchronizes) {
      Answer(Reply::kSynchronizedOutput, written);
    }
    if (control == kAttributesRequest && answers) Answer(Reply::kDeviceAttributes, written);
    if (control == kStatusRequest && answers && answers_status) Answer(Reply::kStatus, written);
  }
  void Answer(Reply reply, Millis written) {
    const OnTheWay answer{reading_at + answer_delay, reply, written};

    if (answer_delay.count() == 0) {
      Arrive(answer);
    } else {
      on_the_way.push_back(answer);
    }
  }
  void Arrive(const OnTheWay& answer) {
    // An answer after its request's window is one the clock can take for
    // the answer to a later request.
    const Millis window = answer.reply == Reply::kStatus ? kStatusWindow : kReplyWindow;
    if (answer.arrival >= answer.written + window) answered_late = true;
    if (raw) {
      input.push_back(answer.reply);
    } else if (answer.reply == Reply::kStatus) {
      ++status_to_the_shell;

    } else {
      answered_to_the_shell.push_back(answer.written);
    }
  }
  // As the terminal is after the restore a fatal signal would make now.
  FakeTerminal AfterFatalSignal(Millis now) const {
    FakeTerminal after = *this;
    after.reading = true;
    after.rate = 0;
    after.Read(now);
    after.Take(armed, Millis{0});
    after.raw = false;
    return after;
  }
};

// Carries out the model's actions on a FakeTerminal as an executor does, in
// a loop, and reports what happened. Time passes only where the actions
// wait: a hand-back's write that the output does not take waits until its
// instant, and so does a read of replies that do not come.
struct Driver {
  RunModel model;
  FakeTerminal terminal;
  Millis now{1000};
  bool droppable = true;  // the output is a terminal, whose queue can be dropped
  int drops = 0;
  // The next whole write is cut short after this many bytes, as by a stop
  // or a signal.
  std::optional<std::size_t> cut_next;
  bool fail_next = false;      // the next write fails
  std::string written;         // all that the output took
  std::string last_write;      // the last write asked for, whole
  std::size_t last_taken = 0;  // what the output took of it

  void Carry(Actions actions) {
    for (;;) {
      if (actions.take_settings) terminal.raw = true;
      if (actions.arm) terminal.armed = *actions.arm;
      std::optional<Actions> next;
      if (actions.drop_unread_output) {
        ++drops;
        if (droppable) terminal.Drop();
        next = droppable ? model.Dropped(now) : model.DropRefused(now);
      } else if (!actions.write.empty()) {
        last_write = actions.write;
        if (fail_next) {
          fail_next = false;
          terminal.gone = true;
          next = model.WriteFailed(0, now);
        } else {
          std::string_view bytes = actions.write;
          if (cut_next && !actions.write_until) {
            bytes = bytes.substr(0, std::min(*cut_next, bytes.size()));
            cut_next.reset();
          }
          const std::size_t taken = terminal.Take(bytes, now);
          written += bytes.substr(0, taken);
          last_taken = taken;
          if (actions.write_until && taken < actions.write.size()) {
            now = std::max(now, *actions.write_until);
            terminal.Advance(now);
          }
          next = model.Wrote(taken, now);
        }
      } else if (actions.read_away_replies_until) {
        ReadInput();
        // Answers that come back meanwhile are read as they come.
        while (model.RepliesDue(now) && now < *actions.read_away_replies_until) {
          now = std::min(*actions.read_away_replies_until, now + Millis{10});
          ReadInput();
        }
        next = model.RepliesReadAway(now);
      }
      if (actions.discard_input) terminal.input.clear();
      if (actions.give_back_settings) terminal.raw = false;
      if (actions.disarm) terminal.armed.clear();
      if (!next) return;
      actions = std::move(*next);
    }
  }
  // The keyboard reads what the terminal has answered.
  void ReadInput() {
    terminal.Advance(now);
    while (!terminal.input.empty()) {
      model.Heard(terminal.input.front(), now);
      terminal.input.pop_front();
    }
  }
  // A frame starts with a cursor move, as the encoder's do. It is taken
  // only when the model has room for it, as an executor does.
  void Frame(std::string_view text = "frame") {
    if (!model.MayTakeFrame(now)) return;
    Carry(model.FrameReady("\x1b[H" + std::string(text), WindowPosition{23, 1}));
  }
  // The output has room: what waits goes out.
  void Room() {
    if (model.unsent()) Carry(model.OutputRoom(now));
  }
  void Start() {
    Carry(model.Start(true));
    Carry(model.RepliesComeBack());
    Frame();
  }
  // A supporting terminal, the protocol pushed and its request answered.
  void StartPushed() {
    Start();
    ReadInput();
    Carry(model.Waiting(now));
    ReadInput();
  }
  // A hand-back, and how long it took.
  Millis HandBack(Actions actions) {
    const Millis start = now;
    Carry(std::move(actions));
    return now - start;
  }
};

// What every way out must leave, once the terminal has read all it was
// sent: the settings as they were, nothing armed, the cursor shown,
// autowrap on, exactly the levels of the protocol popped that were pushed,
// and no reply owed.
void ExpectAllGivenBack(const Driver& d, const char* what = "") {
  FakeTerminal after = d.terminal;
  after.reading = true;
  after.Read(d.now);
  EXPECT_FALSE(after.raw) << what;
  EXPECT_TRUE(after.armed.empty()) << what;
  EXPECT_FALSE(after.cursor_hidden) << what;
  EXPECT_FALSE(after.autowrap_off) << what;
  EXPECT_FALSE(after.updating) << what;
  EXPECT_EQ(after.pushed, 0) << what;
  EXPECT_FALSE(after.popped_the_shells) << what;
  EXPECT_FALSE(d.model.RepliesDue(d.now)) << what;
}

TEST(RunModelTest, StartTakesTheTerminalAndTheFirstFrameCarriesTheQuery) {
  RunModel model;
  const Actions start = model.Start(true);
  EXPECT_TRUE(start.take_settings);
  EXPECT_EQ(start.write, "\x1b[?25l\x1b[?7l");
  EXPECT_FALSE(start.write_until) << "written whole";
  ASSERT_TRUE(start.arm);
  EXPECT_EQ(*start.arm, "\x1b[0m\x1b[?7h\x1b[?25h");
  model.Wrote(start.write.size(), Millis{0});
  model.RepliesComeBack();
  const Actions first = model.FrameReady("frame", WindowPosition{25, 11});
  // Each frame is followed by the request whose answer paces the next.
  // The first is also followed by a request every terminal answers, whose
  // answer tells whether the status answer before it is coming.
  EXPECT_EQ(first.write, std::string(kProtocolQuery) + "frame" + std::string(kStatusRequest) +
                             std::string(kAttributesRequest));
  ASSERT_TRUE(first.arm);
  EXPECT_EQ(*first.arm, "\x1b[25;11H\x1b[0m\x1b[?7h\x1b[?25h");
  model.Wrote(first.write.size(), Millis{0});
  EXPECT_FALSE(model.MayTakeFrame(Millis{0})) << "before the answer";
  model.Heard(Reply::kStatus, Millis{0});
  EXPECT_TRUE(model.MayTakeFrame(Millis{0}));
  // A terminal that answered at once is asked again only every few frames.
  const Actions second = model.FrameReady("next", WindowPosition{25, 11});
  EXPECT_EQ(second.write, "next");
  EXPECT_FALSE(second.arm) << "the same restore text is not armed again";
  // What the output did not take waits, and holds the next frame back.
  EXPECT_FALSE(model.Wrote(2, Millis{0}).redraw_in_full);
  EXPECT_TRUE(model.unsent());
  EXPECT_FALSE(model.MayTakeFrame(Millis{0}));
  EXPECT_EQ(model.OutputRoom(Millis{0}).write, "xt");
  model.Wrote(1, Millis{0});
  // A stop drops the rest and writes its restore first; the frame cut
  // short is drawn in full after.
  const Actions stop = model.Stop(Millis{0});
  EXPECT_TRUE(stop.redraw_in_full);
  EXPECT_TRUE(stop.write.starts_with("\x1b[25;11H")) << "the restore, nothing of the frame";
  EXPECT_FALSE(model.unsent());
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
    d.terminal.supports = c.flags;
    d.terminal.answers = c.attributes;
    d.Start();
    d.now += c.answered_after;
    d.ReadInput();
    d.now += kReplyWindow;
    d.Carry(d.model.Waiting(d.now));
    EXPECT_EQ(d.terminal.pushed, c.pushed ? 1 : 0) << c.what;
    // Only once.
    d.Carry(d.model.Waiting(d.now));
    EXPECT_EQ(d.terminal.pushed, c.pushed ? 1 : 0) << c.what;
  }
}

// Each frame is one update only where the answer to the query, before the
// attributes close it, says the terminal has synchronized output; then
// every restore ends an update a frame cut short has left begun.
TEST(RunModelTest, FramesAreUpdatesOnlyWhereTheTerminalSaysSo) {
  struct Case {
    const char* what;
    bool synchronizes;
    bool answers;      // the attributes request
    bool reply_first;  // the mode's reply comes before the attributes
    bool updates;
  };
  const Case cases[] = {
      {"has it", true, true, true, true},
      {"does not say so", false, true, true, false},
      {"says so after the attributes", true, true, false, false},
      {"says so and never answers the attributes", true, false, true, true},
  };
  for (const Case& c : cases) {
    // The replies are heard as the case has them, not as the terminal gives them.
    Driver d;
    d.terminal.answers = false;
    d.Start();
    ASSERT_TRUE(Contains(d.written, kSynchronizedOutputRequest)) << c.what;
    if (c.synchronizes && c.reply_first) d.model.Heard(Reply::kSynchronizedOutput, d.now);
    if (c.answers) d.model.Heard(Reply::kDeviceAttributes, d.now);
    if (c.synchronizes && !c.reply_first) d.model.Heard(Reply::kSynchronizedOutput, d.now);
    // The first frame's status request answered, so that the next may go.
    d.model.Heard(Reply::kStatus, d.now);
    d.Frame("second");
    // The status request that paces the output follows the update.
    EXPECT_EQ(d.last_write.starts_with(std::string(kBeginUpdate) + "\x1b[Hsecond" +
                                       std::string(kEndUpdate)),
              c.updates)
        << c.what;
    EXPECT_EQ(d.terminal.armed.starts_with(kEndUpdate), c.updates) << c.what;
    // A frame cut short leaves the update begun: the ending ends it.
    d.cut_next = 12;
    d.model.Heard(Reply::kStatus, d.now);
    d.Frame("third");
    EXPECT_EQ(d.terminal.updating, c.updates) << c.what;
    d.Carry(d.model.End(d.now));
    EXPECT_EQ(d.last_write.starts_with(kEndUpdate), c.updates) << c.what;
    ExpectAllGivenBack(d, c.what);
  }
}

// A stop that drops what the terminal has not read drops a status request
// with it, whose answer will then never come: the repaint after the
// continue goes out at once, not when the request would be given up.
TEST(RunModelTest, AStatusRequestDroppedAtAStopHoldsNoFrameAfterTheContinue) {
  Driver d;
  d.terminal.answers = false;
  d.Start();
  // The query answered; the first frame's status request not yet.
  d.model.Heard(Reply::kDeviceAttributes, d.now);
  d.now += 50ms;
  ASSERT_FALSE(d.model.MayTakeFrame(d.now)) << "held for the status answer";
  d.Carry(d.model.Stop(d.now));
  d.now += 1s;
  d.Carry(d.model.Continue(d.now));
  EXPECT_TRUE(d.model.MayTakeFrame(d.now));
}

TEST(RunModelTest, AnEndingReadsAwayRepliesOnlyWithinTheirWindowAndItsBudget) {
  const struct {
    const char* what;
    Millis asked_after;  // from the query's write
    std::optional<Millis> until;
  } cases[] = {
      // The terminal may still answer, but the program ends soon.
      {"Esc at once", 200ms, Millis{1200} + kEndBudget.within - kEndBudget.rewrite},
      // Only for what is left of the window, or the status answer's grace.
      {"Esc later", kReplyWindow - 100ms,
       std::max(Millis{1000} + kReplyWindow, Millis{1900} + kStatusGrace)},
      // A terminal that never answers costs a later Esc nothing.
      {"Esc after the window", kReplyWindow, std::nullopt},
  };
  for (const auto& c : cases) {
    Driver d;
    d.terminal.answers = false;
    d.Start();
    d.now += c.asked_after;
    const Actions end = d.model.End(d.now);
    ASSERT_TRUE(end.write_until) << c.what;
    const Actions next = d.model.Wrote(end.write.size(), d.now);
    EXPECT_EQ(next.read_away_replies_until, c.until) << c.what;
    EXPECT_FALSE(next.give_back_settings) << c.what << ": before the replies are read";
    // Past the window nothing is waited for, but the request may still be
    // unread behind a queue: what the terminal has not read is dropped.
    EXPECT_EQ(next.drop_unread_output, !c.until) << c.what;
  }
  // A reply that comes after all counts for nothing.
  Driver late;
  late.Start();
  late.now += kReplyWindow;
  late.Carry(late.model.End(late.now));
  late.model.Heard(Reply::kDeviceAttributes, late.now + 1s);
  EXPECT_FALSE(late.model.RepliesDue(late.now + 1s));
}

// What a fatal signal must read away: a request in the write not yet
// reported may have gone out; one answered or past its window is owed no
// more.
TEST(RunModelTest, TheRepliesOwedToAFatalSignal) {
  RunModel model;
  model.Wrote(model.Start(true).write.size(), Millis{0});
  model.RepliesComeBack();
  EXPECT_EQ(model.RepliesOwed(Millis{0}), 0u);
  // The query, the status request that paces the output after the frame,
  // and the attributes request that tells whether status requests are
  // answered at all.
  const Actions first = model.FrameReady("frame", WindowPosition{25, 11});
  EXPECT_EQ(model.RepliesOwed(Millis{0}), 3u) << "in the write";
  model.Wrote(first.write.size(), Millis{0});
  EXPECT_EQ(model.RepliesOwed(Millis{0}), 3u) << "written";
  EXPECT_EQ(model.RepliesOwed(kStatusWindow + kReplyWindow), 0u) << "past their windows";
  model.Heard(Reply::kProtocolFlags, Millis{5});
  EXPECT_EQ(model.RepliesOwed(Millis{5}), 3u) << "the flags answer no request";
  model.Heard(Reply::kDeviceAttributes, Millis{6});
  model.Heard(Reply::kStatus, Millis{6});
  model.Heard(Reply::kDeviceAttributes, Millis{6});
  EXPECT_EQ(model.RepliesOwed(Millis{6}), 0u);
  // The push goes out with a request of its own.
  const Actions push = model.Waiting(Millis{10});
  ASSERT_NE(push.write.find(kAttributesRequest), std::string::npos);
  EXPECT_EQ(model.RepliesOwed(Millis{10}), 1u);
  // Cut short before the request, whose rest waits for room: it may
  // still go out, so a fatal signal waits for its answer, within its budget.
  model.Wrote(1, Millis{10});
  EXPECT_EQ(model.RepliesOwed(Millis{10}), 1u) << "cut short before the request";
}

TEST(RunModelTest, AReplyToARequestGivenUpOnAnswersNoLaterOne) {
  Driver d;
  d.StartPushed();
  // A stop while nobody reads: its read of the push's request runs out,
  // and what the terminal had not read is dropped, the request with it.
  d.terminal.reading = false;
  d.Carry(d.model.Stop(d.now));
  d.Carry(d.model.Continue(d.now));
  d.Carry(d.model.Stop(d.now));
  ASSERT_EQ(d.drops, 1);
  d.Carry(d.model.Continue(d.now));
  ASSERT_TRUE(d.model.RepliesDue(d.now));
  // The terminal reads again and answers the old request, then the new one.
  d.model.Heard(Reply::kDeviceAttributes, d.now);
  EXPECT_TRUE(d.model.RepliesDue(d.now)) << "the old reply taken for the new one";
  d.model.Heard(Reply::kDeviceAttributes, d.now);
  EXPECT_FALSE(d.model.RepliesDue(d.now));
}

// A terminal that reads again only once the clock has stopped answers a
// push's request late: its answer, on its way meanwhile, comes after the
// next continue, whose own push the terminal has not read yet.
TEST(RunModelTest, AnAnswerToAnOlderPushDoesNotPutTheKeysUnderTheNewOne) {
  Driver d;
  d.StartPushed();
  d.Carry(d.model.Stop(d.now));
  d.terminal.reading = false;
  d.droppable = false;
  d.Carry(d.model.Continue(d.now));
  d.Carry(d.model.Stop(d.now));
  d.terminal.answer_delay = Millis{50};
  d.terminal.reading = true;
  d.terminal.Advance(d.now);
  d.terminal.reading = false;
  d.Carry(d.model.Continue(d.now));
  d.now += Millis{50};
  d.ReadInput();
  ASSERT_TRUE(d.model.RepliesDue(d.now)) << "the old answer taken for the new push's";
  EXPECT_FALSE(d.model.KeysUnderProtocol()) << "keys under a push the terminal has not read";
  d.terminal.reading = true;
  d.ReadInput();
  d.now += Millis{50};
  d.ReadInput();
  EXPECT_TRUE(d.model.KeysUnderProtocol());
}

// Answers that came in time but were read after their windows (the clock
// stopped by a signal no handler sees, say) answer the requests given up
// on, not the ones sent since.
TEST(RunModelTest, AnAnswerReadAfterItsWindowIsTakenForNoLaterRequest) {
  Driver d;
  d.Start();
  // Only the flags are read; the rest of the answers wait in the input.
  ASSERT_EQ(d.terminal.input.front(), Reply::kProtocolFlags);
  d.model.Heard(d.terminal.input.front(), d.now);
  d.terminal.input.pop_front();
  d.now += kReplyWindow + 50ms;
  // The push goes out with its request, which the terminal does not read yet.
  d.terminal.reading = false;
  d.Carry(d.model.Continue(d.now));
  ASSERT_TRUE(Contains(d.last_write, kProtocolPush));
  d.ReadInput();
  EXPECT_FALSE(d.model.KeysUnderProtocol()) << "an old answer taken for the push's";
  EXPECT_TRUE(d.model.RepliesDue(d.now));
  // A stop: the push's request unanswered, what the terminal has not read
  // is dropped, and it answers nothing to the shell.
  d.Carry(d.model.Stop(d.now));
  EXPECT_EQ(d.drops, 1);
  d.terminal.reading = true;
  d.terminal.Read(d.now);
  EXPECT_TRUE(d.terminal.answered_to_the_shell.empty());
}

// An answer read during a hand-back may make it give up requests still
// unread (the query's, and with it the status requests): they may still
// be read, so what the terminal has not read is dropped.
TEST(RunModelTest, AHandBackThatGivesUpRequestsItHasNotSeenReadDropsThem) {
  RunModel model;
  model.Wrote(model.Start(true).write.size(), Millis{0});
  model.RepliesComeBack();
  model.Wrote(model.FrameReady("frame", WindowPosition{25, 1}).write.size(), Millis{0});
  // A continue's bytes wait while the windows pass: nothing is given up
  // meanwhile.
  model.Continue(Millis{100});
  model.Wrote(0, Millis{100});
  ASSERT_TRUE(model.unsent());
  const Millis stop = kReplyWindow + Millis{500};
  const Actions restore = model.Stop(stop);
  const Actions read = model.Wrote(restore.write.size(), stop);
  ASSERT_TRUE(read.read_away_replies_until);
  // The query's answer, read only now.
  model.Heard(Reply::kDeviceAttributes, stop);
  EXPECT_TRUE(model.RepliesReadAway(stop).drop_unread_output);
}

TEST(RunModelTest, APopThatDidNotReachTheTerminalIsNotFollowedByASecondPush) {
  Driver d;
  d.StartPushed();
  ASSERT_EQ(d.terminal.pushed, 1);
  // A stop while nobody reads an output that is no terminal: the restore
  // never goes out, and nothing can be dropped.
  d.droppable = false;
  d.terminal.reading = false;
  d.terminal.capacity = 0;
  d.Carry(d.model.Stop(d.now));
  EXPECT_TRUE(Contains(d.last_write, kProtocolPop));
  d.terminal.capacity = SIZE_MAX;
  d.terminal.reading = true;
  d.Carry(d.model.Continue(d.now));
  EXPECT_EQ(d.terminal.pushed, 1) << "pushed twice";
  EXPECT_TRUE(Contains(d.terminal.armed, kProtocolPop));
  // The next way out pops the one level that is pushed.
  d.ReadInput();
  d.Carry(d.model.End(d.now));
  ExpectAllGivenBack(d);
}

// A terminal that does not read what the clock writes (a stalled output)
// would read the requests after the shell has it, and answer the shell.
TEST(RunModelTest, AHandBackTheTerminalDoesNotReadDropsWhatItHasNotRead) {
  const struct {
    const char* what;
    std::size_t capacity;  // what the stalled queue takes
    bool reads;            // the terminal reads and answers during the hand-back
    int drops;
  } cases[] = {
      {"the restore taken, no reply", SIZE_MAX, false, 1},
      {"the restore not taken whole", 60, false, 1},
      {"a terminal that reads and answers", SIZE_MAX, true, 0},
  };
  for (const auto& c : cases) {
    for (const bool stop : {true, false}) {
      SCOPED_TRACE(stop ? "a stop" : "an ending");
      Driver d;
      d.StartPushed();
      d.terminal.reading = false;
      d.terminal.capacity = c.capacity;
      // A frame and the push of a continue, with its request, into an
      // output nobody reads any more.
      d.Carry(d.model.Stop(d.now));
      d.drops = 0;
      d.Carry(d.model.Continue(d.now));
      d.Frame(std::string(40, 'x'));
      ASSERT_TRUE(d.model.RepliesDue(d.now)) << c.what;
      d.now += 100ms;
      d.terminal.reading = c.reads;
      d.Carry(stop ? d.model.Stop(d.now) : d.model.End(d.now));
      EXPECT_EQ(d.drops, c.drops) << c.what;
      // The terminal reads again: the restore is what it finds, and it
      // answers nothing for the shell.
      d.terminal.reading = true;
      d.terminal.Read(d.now);
      EXPECT_TRUE(d.terminal.answered_to_the_shell.empty()) << c.what;
      EXPECT_FALSE(d.terminal.cursor_hidden) << c.what;
      EXPECT_EQ(d.terminal.pushed, 0) << c.what;
      if (!stop) ExpectAllGivenBack(d, c.what);
    }
  }
}

TEST(RunModelTest, AHandBackKeepsToItsBudgetWhateverTheOutputDoes) {
  const struct {
    const char* what;
    bool reading;
    std::size_t capacity;
  } outputs[] = {
      {"a terminal that reads", true, SIZE_MAX},
      {"a terminal that has stopped reading", false, SIZE_MAX},
      {"a full output", false, 40},
  };
  for (const auto& output : outputs) {
    for (const bool stop : {true, false}) {
      SCOPED_TRACE(stop ? "a stop" : "an ending");
      // A request still due that the terminal does not answer.
      Driver d;
      d.terminal.answers = false;
      d.Start();
      d.terminal.reading = output.reading;
      d.terminal.capacity = output.capacity;
      d.Frame(std::string(100, 'x'));
      const Millis took = d.HandBack(stop ? d.model.Stop(d.now) : d.model.End(d.now));
      EXPECT_LE(took, stop ? kStopBudget.within : kEndBudget.within) << output.what;
      EXPECT_FALSE(d.terminal.raw) << output.what;
      // The restore is the next thing the terminal reads.
      d.terminal.reading = true;
      d.terminal.Read(d.now);
      EXPECT_FALSE(d.terminal.cursor_hidden) << output.what;
      EXPECT_FALSE(d.terminal.autowrap_off) << output.what;
    }
  }
}

TEST(RunModelTest, APushTakenInPartCountsOnlyWhole) {
  Driver d;
  d.Start();
  d.ReadInput();
  const Actions push = d.model.Waiting(d.now);
  ASSERT_TRUE(push.arm);
  EXPECT_TRUE(Contains(*push.arm, kProtocolPop)) << "armed before the push is out";
  d.cut_next = kProtocolPush.size() - 1;
  d.Carry(push);
  EXPECT_EQ(d.terminal.pushed, 0);
  // A fatal signal now would complete the push before it pops.
  EXPECT_EQ(d.terminal.AfterFatalSignal(d.now).pushed, 0);
  EXPECT_FALSE(d.terminal.AfterFatalSignal(d.now).popped_the_shells);
  // A stop drops its rest: it never went out.
  d.Carry(d.model.Stop(d.now));
  EXPECT_EQ(d.terminal.pushed, 0);
  EXPECT_FALSE(d.terminal.popped_the_shells);
  // The continue pushes it again, whole.
  d.Carry(d.model.Continue(d.now));
  EXPECT_EQ(d.terminal.pushed, 1);
  EXPECT_TRUE(Contains(d.terminal.armed, kProtocolPop));
}

// st answers the device attributes but no status request: once the
// answer behind the first status request has come without it, the output
// is paced by what the kernel takes, and no frame waits for an answer.
TEST(RunModelTest, ATerminalThatAnswersNoStatusRequestIsNotPaced) {
  Driver d;
  d.terminal.answers_status = false;
  d.Start();
  ASSERT_FALSE(d.model.MayTakeFrame(d.now)) << "the first answer awaited";
  d.ReadInput();
  EXPECT_TRUE(d.model.MayTakeFrame(d.now));
  d.written.clear();
  d.Frame("next");
  EXPECT_EQ(d.written, "\x1b[Hnext");
  d.Carry(d.model.End(d.now));
  EXPECT_EQ(d.drops, 0) << "nothing is owed";
  ExpectAllGivenBack(d);
}

TEST(RunModelTest, WhatTheOutputDoesNotTakeWaitsAndHoldsTheNextFrameBack) {
  Driver d;
  d.StartPushed();
  d.terminal.reading = false;
  d.terminal.capacity = 10;
  d.Frame(std::string(40, 'x'));
  ASSERT_TRUE(d.model.unsent());
  const std::string taken = d.written;
  // A frame presented meanwhile is not taken; no write waits for room.
  d.Frame("newer");
  EXPECT_EQ(d.written, taken);
  d.terminal.reading = true;
  d.terminal.Read(d.now);
  d.terminal.capacity = SIZE_MAX;
  d.Room();
  EXPECT_FALSE(d.model.unsent());
  EXPECT_TRUE(d.written.ends_with(std::string(40, 'x')));
  EXPECT_TRUE(d.model.MayTakeFrame(d.now));
  // An output that did not keep up has the next frame asked about, and
  // the one after waits for the terminal to say it has read it.
  d.Frame("next");
  EXPECT_TRUE(d.written.ends_with("next" + std::string(kStatusRequest)));
  d.terminal.reading = false;
  d.Frame("held");
  EXPECT_FALSE(d.written.ends_with("held"));
  d.terminal.reading = true;
  d.ReadInput();
  EXPECT_TRUE(d.model.MayTakeFrame(d.now));
}

TEST(RunModelTest, AStopHandsEverythingBackAndTheContinueTakesItAgain) {
  Driver d;
  d.StartPushed();
  d.Carry(d.model.Stop(d.now));
  EXPECT_FALSE(d.terminal.raw);
  EXPECT_FALSE(d.terminal.cursor_hidden);
  EXPECT_EQ(d.terminal.pushed, 0);
  EXPECT_TRUE(d.terminal.armed.empty());
  EXPECT_FALSE(d.model.KeysUnderProtocol());
  // A second stop right after finds nothing more to give back.
  d.written.clear();
  d.Carry(d.model.Stop(d.now));
  EXPECT_TRUE(d.written.empty());
  d.Carry(d.model.Continue(d.now));
  EXPECT_TRUE(d.terminal.raw);
  EXPECT_TRUE(d.terminal.cursor_hidden);
  EXPECT_TRUE(d.terminal.autowrap_off);
  EXPECT_EQ(d.terminal.pushed, 1);
  d.ReadInput();
  EXPECT_TRUE(d.model.KeysUnderProtocol());
}

// SIGSTOP, which no handler sees: the continue comes to a running clock,
// whose terminal the shell may have changed meanwhile.
TEST(RunModelTest, AContinueWhileRunningTakesTheTerminalAgainWithoutASecondPush) {
  Driver d;
  d.StartPushed();
  const std::string armed = d.terminal.armed;
  // The shell set its own settings and showed the cursor.
  d.terminal.raw = false;
  d.terminal.cursor_hidden = false;
  d.terminal.autowrap_off = false;
  const Actions resumed = d.model.Continue(d.now);
  EXPECT_FALSE(resumed.arm) << "the restore is as armed";
  d.Carry(resumed);
  EXPECT_TRUE(d.terminal.raw);
  EXPECT_TRUE(d.terminal.cursor_hidden);
  EXPECT_TRUE(d.terminal.autowrap_off);
  EXPECT_EQ(d.terminal.pushed, 1);
  EXPECT_EQ(d.terminal.armed, armed);
  EXPECT_TRUE(d.model.KeysUnderProtocol());
  d.Carry(d.model.End(d.now));
  ExpectAllGivenBack(d);
}

TEST(RunModelTest, AVanishedTerminalIsLeftAlone) {
  Driver d;
  d.StartPushed();
  d.written.clear();
  d.Carry(d.model.Abandon(d.now));
  EXPECT_TRUE(d.written.empty());
  EXPECT_TRUE(d.terminal.raw) << "a terminal that has gone is not set";
  EXPECT_TRUE(d.terminal.armed.empty());
  EXPECT_TRUE(d.model.output_closed());
  d.Carry(d.model.End(d.now));
  EXPECT_TRUE(d.written.empty());

  // When a write found it gone, the input's settings still go back.
  Driver failed;
  failed.StartPushed();
  failed.fail_next = true;
  failed.Frame();
  ASSERT_TRUE(failed.model.output_closed());
  failed.written.clear();
  failed.Carry(failed.model.Abandon(failed.now));
  EXPECT_TRUE(failed.written.empty());
  EXPECT_FALSE(failed.terminal.raw);
  EXPECT_TRUE(failed.terminal.armed.empty());
}

TEST(RunModelTest, TheLongestRestoreTextIsTheBound) {
  Driver d;
  d.terminal.synchronizes = true;
  d.StartPushed();
  d.Carry(d.model.FrameReady("f", WindowPosition{1'000'000, 70'000}));
  EXPECT_LE(d.terminal.armed.size(), kLongestRestoreText);
  EXPECT_TRUE(d.terminal.armed.starts_with(std::string(kEndUpdate) + "\x1b[65535;65535H"));
}

// Long random runs of events against a terminal that stalls, fills and
// answers or not: while the clock runs, a fatal signal would leave the
// terminal as it was; every hand-back keeps to its budget and leaves no
// answer for the shell to a request still due; after every ending the
// terminal has everything back.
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
  const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  for (int run = 0; run < 300 && !HasFailure(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Driver d;
    d.droppable = chance(80);
    // Only a terminal answers, the protocol's query as much as the
    // attributes: the clock asks only where its output is the keyboard's
    // terminal, whose unread output can be dropped. An output that answers
    // and cannot be dropped would answer the shell whatever the clock did.
    d.terminal.answers = d.droppable && chance(70);
    d.terminal.supports = d.droppable && chance(60);
    // Only a terminal that answers at all says it has synchronized output.
    d.terminal.synchronizes = d.terminal.answers && chance(50);
    d.terminal.answers_status = chance(80);
    d.terminal.capacity = 60 + static_cast<std::size_t>(below(300));
    // A slow reader, 100 to 2,400 bytes a second, and answers that take
    // their time to come back, or come after their window.
    if (chance(50)) d.terminal.rate = std::array{100, 300, 960, 2400}[static_cast<std::size_t>(below(4))];
    // A latency a stop's hand-back can wait for: a longer one is a terminal
    // no clock can tell from one that has stopped reading within the
    // stop's budget.
    if (chance(30)) d.terminal.answer_delay = Millis(below(40));
    if (chance(5)) d.terminal.answer_delay = kStatusWindow + Millis(below(3000));
    bool running = true;
    Millis handed_back{0};
    // Answers for the shell to requests that were due when the terminal
    // was handed to it, unless the terminal has answered late, which no
    // clock can tell from an answer in time.
    const auto expect_none_due_for_the_shell = [&] {
      // An answer on its way back when the terminal is handed back, from a
      // request read just before, reaches the shell whatever the clock
      // does: only a terminal that answers at once must give none.
      if (d.terminal.answered_late || d.terminal.answer_delay.count() > 0) {
        d.terminal.answered_to_the_shell.clear();
      }
      for (const Millis request : d.terminal.answered_to_the_shell) {
        EXPECT_LE(request + kReplyWindow, handed_back) << "an answer for the shell";
      }
      d.terminal.answered_to_the_shell.clear();
      if (!d.terminal.answered_late && d.terminal.answer_delay.count() == 0) {
        EXPECT_EQ(d.terminal.status_to_the_shell, 0) << "a status answer for the shell";
      }
      d.terminal.status_to_the_shell = 0;
    };
    const auto hand_back = [&](Actions actions, HandBackBudget budget) {
      handed_back = d.now;
      EXPECT_LE(d.HandBack(std::move(actions)), budget.within);
      running = false;
    };
    // What happened, told when the run fails.
    std::string events;
    const auto event = [&](std::string what) {
      events += std::to_string(d.now.count()) + " " + what + "\n";
    };
    d.Start();
    for (int step = 0; step < 60 && !HasFailure(); ++step) {
      d.now += Millis(below(400));
      d.terminal.Advance(d.now);
      switch (below(10)) {
        case 0: {
          const auto length = static_cast<std::size_t>(below(120));
          event("frame of " + std::to_string(length));
          d.Frame(std::string(length, 'x'));
          break;
        }
        case 1:
          event("keys polled");
          if (running) d.ReadInput();
          break;
        case 2:
          event("waiting");
          // As the clock does, having read its input: what it has not read
          // by then has not come.
          if (running) d.ReadInput();
          d.Carry(d.model.Waiting(d.now));
          break;
        case 3:
          event("stop");
          if (running) hand_back(d.model.Stop(d.now), kStopBudget);
          break;
        case 4:
          event("continue");
          d.Carry(d.model.Continue(d.now));
          running = true;
          break;
        case 5:
          d.terminal.reading = !d.terminal.reading;
          event(d.terminal.reading ? "reads again" : "stalls");
          d.terminal.Advance(d.now);
          break;
        case 6:
          // A stop or a signal cuts the next write short.
          d.cut_next = static_cast<std::size_t>(below(12));
          event("next write cut after " + std::to_string(*d.cut_next));
          break;
        case 7:
          d.fail_next = chance(5);
          if (d.fail_next) event("next write fails");
          break;
        case 8:
          event("output room");
          d.Room();
          break;
        default: break;
      }
      expect_none_due_for_the_shell();
      if (running && !d.model.output_closed()) {
        const FakeTerminal after = d.terminal.AfterFatalSignal(d.now);
        EXPECT_FALSE(after.cursor_hidden) << "after a fatal signal";
        EXPECT_FALSE(after.autowrap_off) << "after a fatal signal";
        EXPECT_FALSE(after.updating) << "after a fatal signal";
        EXPECT_EQ(after.pushed, 0) << "after a fatal signal";
        EXPECT_FALSE(after.popped_the_shells) << "after a fatal signal";
      }
    }
    if (HasFailure()) {
      ADD_FAILURE() << "rate " << d.terminal.rate << ", answers after "
                    << d.terminal.answer_delay.count() << " ms, capacity " << d.terminal.capacity
                    << (d.droppable ? ", droppable" : "") << "\n"
                    << events;
    }
    // One random ending; the terminal then reads what it was sent.
    if (chance(10)) {
      const bool failed = d.model.output_closed();
      d.Carry(d.model.Abandon(d.now));
      EXPECT_TRUE(d.terminal.armed.empty());
      EXPECT_FALSE(d.model.RepliesDue(d.now));
      if (failed) {
        EXPECT_FALSE(d.terminal.raw);
      }
      continue;
    }
    const bool was_running = running;
    hand_back(d.model.End(d.now), was_running ? kEndBudget : kStopBudget);
    d.terminal.reading = true;
    d.terminal.rate = 0;
    d.terminal.Read(d.now);
    d.terminal.Advance(Millis::max());
    expect_none_due_for_the_shell();
    if (d.model.output_closed()) {
      EXPECT_FALSE(d.terminal.raw);
      EXPECT_TRUE(d.terminal.armed.empty());
    } else if (d.droppable || d.last_taken == d.last_write.size()) {
      // Only an output whose unread part can be dropped always takes the
      // restore.
      EXPECT_EQ(d.last_taken, d.last_write.size()) << "the restore not taken";
      ExpectAllGivenBack(d);
    } else {
      EXPECT_FALSE(d.terminal.raw);
      EXPECT_TRUE(d.terminal.armed.empty());
    }
    if (HasFailure()) ADD_FAILURE() << events << "ended";
  }
}

}  // namespace
}  // namespace zendrivo::console
