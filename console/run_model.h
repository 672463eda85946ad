// The life of one run on a terminal, as a pure state machine: what the
// clock has given the terminal, what the terminal still owes the clock, and
// what to do at each event so that every way out gives everything back.
//
// Given: the terminal's input settings (raw input), the screen modes (the
// cursor hidden, autowrap off) and the kitty keyboard protocol pushed.
// Bytes count as given only once a write has taken them: the executor
// reports how much of each write went out (Wrote, WriteFailed), so a push
// or a pop cut short by a stop or a stalled output is known not to have
// reached the terminal, and the model never pops more than was pushed.
//
// The output never holds the clock: a running write takes what the output
// takes at once, and the model keeps the rest, which goes out ahead of
// anything newer as the output has room (OutputRoom). A frame is taken only
// while nothing waits (MayTakeFrame), so at most one frame is on its way
// and a newer picture replaces the one not yet taken. A hand-back drops
// what has not gone out: its restore is the next thing written.
//
// Owed: the replies to the device attributes requests that went out with
// the protocol's query and its push. A reply is due for kReplyWindow after
// its request went out, and no longer, so that a terminal that never
// answers costs nothing after the window. Deadlines are looked at only when
// an event brings the time: they never wake anyone. An answer that came in
// time may be read only after the window (the input not read for a while):
// until the input has been read since, it answers the request given up on,
// never a later one.
//
// A hand-back gives the terminal to the shell, for a stop or for good. It
// writes the restore, reads away the replies still due (so that none is
// echoed to the shell), discards what was typed and not read, and gives the
// settings back, all within its budget (kStopBudget, kEndBudget), whatever
// the output does. One whose replies do not come, or whose restore the
// output does not take, has a terminal that is not reading what the clock
// wrote: what it has not read yet (a frame, a request, the restore) is
// dropped and the restore written again into the emptied output, so that
// the terminal answers nothing after the shell has it and the restore is
// the next thing it reads.
//
// Each event returns the Actions to take; an executor carries them out in
// the order of their fields, reports the outcome of the one step that has
// one (a drop, a write, a read of the replies) as the next event, and
// carries out what that returns, until an Actions has no such step. It
// decides nothing about the terminal itself. Times are instants on any
// monotonic scale, in milliseconds.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"
#include "console/grid.h"
#include "console/presentation.h"

namespace zendrivo::console {

// How long a reply to a request is waited for, from the request's write.
inline constexpr Millis kReplyWindow{1000};

// The device status request that follows each frame on a terminal whose
// replies come back: its answer (CSI 0 n) tells that the terminal has read
// the frame, however many systems between them take everything at once
// (an ssh channel, a multiplexer). About one frame is kept on its way: the
// next is taken once the answer has come. The answer is awaited for
// kStatusWindow and the time its frame takes over the slowest link. The
// first is followed by a device attributes request, which every terminal
// answers: one whose answer comes while the status answer before it has
// not (st answers no status request) is not paced. A terminal that never answers the start-up query is not paced at all, and
// its output is paced by what the kernel takes.
inline constexpr std::string_view kStatusRequest = "\x1b[5n";
inline constexpr Millis kStatusWindow{10'000};
// The slowest link paced, in bytes a second: the window is longer by the
// time the frame before the request takes to cross it.
inline constexpr std::size_t kSlowestLink = 100;
// A hand-back waits this long at most for the answer to a status request,
// and only where the rate the last answer told has it come by then: a
// terminal that keeps up, even over a link with some latency, answers
// within it; one still reading the frame has what it has not read dropped
// instead, so that the restore reaches it soon and Esc ends the clock at
// once.
inline constexpr Millis kStatusGrace{200};
// Where the rows to rewrite would take longer than this to reach the
// terminal, at the rate its answers tell, a frame carries only what
// changed, and the rows wait until the link has room for them.
inline constexpr Millis kRewriteWithin{500};
// A terminal whose last answer came within kKeepsUpWithin of its request
// keeps up: only every kProbeFrames-th frame asks it, so that an idle
// clock wakes once a second, and a link that falls behind is found within
// a few seconds.
inline constexpr Millis kKeepsUpWithin{100};
inline constexpr int kProbeFrames = 5;

// How long a hand-back may take, whatever the output does: `within` from
// its start; the restore's write and the wait for replies end `rewrite`
// before that, which is left for writing the restore again into an output
// emptied of what the terminal has not read.
struct HandBackBudget {
  Millis within;
  Millis rewrite;
};
// A stop, and an ending that finds the terminal handed back by one (a
// terminating signal before the continue is taken): the shell is waiting.
inline constexpr HandBackBudget kStopBudget{Millis{150}, Millis{50}};
// An ending: the program ends well within a second of being asked to.
inline constexpr HandBackBudget kEndBudget{Millis{1000}, Millis{250}};
// A hand-back that finds the output full (it had not taken all of the last
// write) gives it this long to take the restore, then drops what it holds
// and writes the restore into the emptied output: an output that takes
// nothing must not hold an ending for most of its budget.
inline constexpr Millis kFullOutputPatience{100};
// A fatal signal: the restore, as armed, written for as long as the output
// takes it, written again into the emptied output when it was not taken
// whole, then the settings back.
inline constexpr HandBackBudget kFatalBudget{Millis{500}, Millis{100}};

// A screen mode: the sequence that sets it and the one that gives it back.
struct ScreenMode {
  std::string_view set;
  std::string_view reset;
};

inline constexpr std::array<ScreenMode, 2> kScreenModes = {{
    {"\x1b[?25l", "\x1b[?25h"},  // the cursor hidden, shown again
    {"\x1b[?7l", "\x1b[?7h"},    // autowrap off, on again
}};

// The start-up query: the kitty keyboard protocol's, answered by CSI ?
// flags u where it is supported, and whether the terminal has synchronized
// output (DECRQM for mode 2026), answered by CSI ? 2026 ; Ps $ y where it
// knows the request; then a device attributes request, which every terminal
// answers, so that its answer closes both questions. Then, for the
// protocol, the push of flag 1, disambiguated escape codes, with a request
// whose answer marks where keys start to come in that encoding; the pop.
inline constexpr std::string_view kProtocolQuery = "\x1b[?u\x1b[?2026$p\x1b[c";
inline constexpr std::string_view kProtocolPush = "\x1b[>1u";
inline constexpr std::string_view kAttributesRequest = "\x1b[c";
inline constexpr std::string_view kProtocolPop = "\x1b[<u";
inline constexpr std::string_view kResetColours = "\x1b[0m";
// Synchronized output: where the terminal has it, each frame is one update,
// begun and ended around its bytes, so that the terminal shows it whole
// however its bytes arrive. A frame cut short leaves an update begun, which
// a terminal ends only after a timeout of its own: every restore ends it.
inline constexpr std::string_view kBeginUpdate = "\x1b[?2026h";
inline constexpr std::string_view kEndUpdate = "\x1b[?2026l";

// The largest row or column a window can have (a terminal tells its size in
// 16 bits).
inline constexpr int kLargestPosition = 65535;
// The longest restore text the model makes: the rest of a push out in
// part, the end of an update, a cursor move to the largest position, then
// the resets and the pop. The fatal-signal path keeps it in a fixed buffer.
inline constexpr std::size_t kLongestRestoreText = [] {
  // Led, while a push is out in part, by its rest.
  std::size_t length = kProtocolPush.size() - 1 + kEndUpdate.size();
  length += std::string_view("\x1b[65535;65535H").size() + kResetColours.size();
  for (const ScreenMode& mode : kScreenModes) length += mode.reset.size();
  return length + kProtocolPop.size();
}();

// What to do, in the order of the fields. At most one of the three steps
// (drop, write, read away) is asked for, and its outcome is the next event.
struct Actions {
  bool take_settings = false;  // make the terminal's input raw
  // The fatal-signal restore text to arm before any write, as it now is.
  std::optional<std::string> arm;
  // The frame last written did not arrive whole: draw the next in full.
  bool redraw_in_full = false;

  // Drop the output the terminal has not read yet; report Dropped, or
  // DropRefused where it cannot be dropped.
  bool drop_unread_output = false;
  // One write; report what it took with Wrote, or WriteFailed. Where
  // `write_until` is given (a hand-back's restore), as far as the output
  // takes it until that instant; else what the output takes at once,
  // without waiting: the model keeps the rest.
  std::string write;
  std::optional<Millis> write_until;
  // Read the input, handing the replies to the model (as a ReplyListener),
  // while one is due and until this instant at most, and unless a signal
  // comes; the keys that come with them are dropped. Then report
  // RepliesReadAway.
  std::optional<Millis> read_away_replies_until;

  bool discard_input = false;       // drop what waits in the terminal's input
  bool give_back_settings = false;  // the input settings as they were
  bool disarm = false;              // nothing for a fatal signal to restore
};

class RunModel final : public ReplyListener {
 public:
  // The clock takes the terminal: its input settings where `has_settings`
  // (a terminal whose settings the clock sets), the fatal restore, the
  // screen modes. A `recording` (an output that is no terminal) keeps every
  // frame begun: a hand-back writes what waits before its restore.
  Actions Start(bool has_settings, bool recording = false);
  // The terminal's replies come back to the clock's keyboard: the
  // protocol's query goes out with the next frame.
  Actions RepliesComeBack();
  // A frame to write, with the position a restore leaves the cursor at: the
  // frame's bytes, led by the query the first time, as one update where
  // the terminal has said it has synchronized output, followed by the
  // status request where the output is paced. `mending` is what it was
  // taken with (FrameMending).
  Actions FrameReady(std::string frame, WindowPosition exit,
                     Mending mending = Mending::kRewrite);
  // The clock is about to wait for its next pass, having read its input:
  // replies past their window are no longer due, and the protocol is
  // pushed where the terminal has said by its replies that it has it.
  Actions Waiting(Millis now);
  // What the last write took: all of it, or the `count` bytes the output
  // took before it was full or the hand-back's patience ran out.
  Actions Wrote(std::size_t count, Millis now);
  // The output has room again: what waits goes out.
  Actions OutputRoom(Millis now);
  // The last write failed after `count` bytes: the output takes nothing
  // more.
  Actions WriteFailed(std::size_t count, Millis now);
  // The output the terminal had not read has been dropped, or could not be
  // (the output is no terminal).
  Actions Dropped(Millis now);
  Actions DropRefused(Millis now);
  // The read of the replies is over: at `now`, which tells whether it ran
  // its course or a signal cut it short.
  Actions RepliesReadAway(Millis now);
  // The terminal is handed to the shell for a stop, and taken back. A
  // continue while running (after a stop that no handler saw) takes the
  // settings and the modes again.
  Actions Stop(Millis now);
  Actions Continue(Millis now);
  // Every ending that can still reach the terminal: Esc, the end of the
  // input, a terminating signal, a failed output. Idempotent.
  Actions End(Millis now);
  // The terminal has gone: nothing more is written or set, except the
  // input's settings when only a write failed (the keyboard may be another
  // terminal).
  Actions Abandon(Millis now);

  // The keyboard's decoder reports the replies as it reads them; what they
  // change goes out with the next event.
  void Heard(Reply reply, Millis now) override;
  bool KeysUnderProtocol() const override { return protocol_ == Protocol::kKeysUnder; }
  bool RepliesDue(Millis now) const override;
  // How many replies a fatal signal at `now` must read away: those due,
  // and those whose requests are in the write not yet reported, which may
  // have gone out.
  std::size_t RepliesOwed(Millis now) const;

  // A write has failed, or the terminal has gone: nothing more is written.
  bool output_closed() const { return output_closed_; }
  // Bytes wait for the output to have room: the executor watches for it.
  bool unsent() const { return !pending_.empty(); }
  // Whether the next frame may be taken from the presentation now: nothing
  // waits to be written, and the terminal has answered that it has read
  // the last frame (or its answer is given up).
  bool MayTakeFrame(Millis now) const;
  // What the next frame is to mend: the rows to rewrite where the link
  // carries them in time, else only the changes.
  Mending FrameMending() const;
  // While an answer holds the next frame back: the instant it is given up,
  // when the executor asks again.
  std::optional<Millis> FrameHeldUntil() const;
  bool SplitRepliesDue(Millis now) const override;

 private:
  enum class Phase { kNotStarted, kRunning, kStopped, kEnded };
  // The keyboard protocol, from the query to the keys in its encoding. A
  // pop that reaches the terminal goes back to kSupported, from where a
  // continue pushes again.
  enum class Protocol {
    kNotAsked,     // no query: the replies would not come back (yet)
    kQueryDue,     // the query goes out with the next frame
    kQuerying,     // the query is in the write not yet reported
    kQueried,      // the query went out; its replies are due
    kFlagsHeard,   // the flags came before the attributes: it has it
    kUnsupported,  // never pushed
    kSupported,    // to be pushed
    kPushing,      // the push is in the write not yet reported
    kPushed,       // the push reached the terminal
    kKeysUnder,    // the reply after the push has come: keys come encoded
  };
  enum class Effect {
    kModesSet,
    kQuery,
    kPush,
    kPushRequest,
    kPop,
    kModesReset,
    kFrame,
    kStatus,
    kStatusCheck,
  };
  // A part of the write not yet reported.
  struct Segment {
    std::size_t start;
    std::size_t end;
    Effect effect;
    bool begun = false;  // its first bytes went out with a write before
    // A status request's: the frame before it, in bytes, and whether it
    // rewrote the rows.
    std::size_t frame = 0;
    bool rewrite = false;
  };
  struct Request {
    enum class Kind { kQuery, kPush, kStatus, kStatusCheck };
    Kind kind;
    Millis deadline;
    std::size_t end;  // where it ends in all that the output took
    // A status request's: when it went out, the frame before it and
    // whether that rewrote the rows.
    Millis sent{};
    std::size_t frame = 0;
    bool rewrite = false;
  };
  // A hand-back under way, or done while the clock is stopped.
  struct HandBack {
    enum class Step { kRestore, kDrop, kReadAway, kDone };
    Step step = Step::kRestore;
    Millis deadline{};  // the budget's end
    Millis reserve{};   // the budget's part kept for the rewrite
    Millis read_until{};
    // Where the output was full at the start: until when its restore is
    // written before what it holds is dropped.
    std::optional<Millis> full_until;
    bool settings_back = false;
    bool dropped = false;    // the unread output dropped, or tried to be
    bool read_away = false;  // the replies have been read away
  };

  // Adds `bytes` to what waits to be written; `actions` writes it all.
  void Append(Actions& actions, std::string_view bytes, Effect effect);
  // A request has gone out whole.
  void Asked(const Request& request);
  // When the answer to a status request should come, at the rate the
  // last answer told.
  Millis ExpectedAnswer(const Request& request) const;
  // The effect of `segment` once the terminal has it whole, or not whole.
  void Settle(const Segment& segment, bool whole, Millis now, Actions& actions,
              bool& restore_cut);
  // What waits and was never taken will not be: a hand-back writes first.
  void DropUnsent(Millis now, Actions& actions);
  std::string RestoreText() const;
  // Whether a push may have reached the terminal: a restore pops it.
  bool PopOwed() const;
  // The query's request is answered or past its window: the protocol is
  // supported if its flags came first.
  void QueryDecided();
  // Arms the restore text in `actions` if it differs from the armed one.
  void Rearm(Actions& actions);
  // Replies past their window at `now` (all of them at Millis::max()) are
  // no longer due.
  void Forgive(Millis now);
  bool MayPush() const;
  // What the write reported took (`count` bytes); whether the restore of a
  // hand-back was cut short. A running write keeps what it did not take.
  bool Took(std::size_t count, Millis now, Actions& actions, bool keep_rest);
  // A hand-back of the terminal, for a stop or an ending, within `budget`.
  Actions GiveBack(Millis now, HandBackBudget budget, bool settings_back, bool write_restore);
  // The hand-back's restore as its write.
  Actions WriteRestore();
  // The hand-back's next step after its restore: the replies read away,
  // or its end.
  Actions AfterRestore(Millis now);
  // The hand-back's last actions: the input and the settings back.
  Actions FinishHandBack();

  Phase phase_ = Phase::kNotStarted;
  Protocol protocol_ = Protocol::kNotAsked;
  bool has_settings_ = false;
  bool recording_ = false;
  // The output is paced by the status requests: the replies come back,
  // and the terminal has not failed to answer the start-up query.
  bool paced_ = false;
  // The link's rate, in bytes a second, as the last answered status
  // request tells; the bytes of the last frame that rewrote the rows.
  std::optional<double> rate_;
  std::size_t rewrite_bytes_ = 0;
  // The last answer came within kKeepsUpWithin; frames since the last
  // status request.
  bool keeps_up_ = false;
  int unasked_frames_ = 0;
  bool status_checked_ = false;  // the first status request went out, checked
  bool output_closed_ = false;
  bool screen_modes_given_ = false;
  // The terminal answered the query that it has synchronized output.
  bool synchronized_ = false;
  std::deque<Request> requests_;  // attribute requests that went out, unanswered
  // Requests given up on since the input was last read whole: their answers
  // may wait in it, read only later (after a stop, or a pass that read no
  // keys), and must not be taken for a later request's.
  std::deque<Request> given_up_;
  // All that the output has taken, in bytes; how far of it the terminal is
  // known to have read (up to the last request it answered); where the
  // last push or pop taken ends.
  std::size_t taken_ = 0;
  std::size_t known_read_ = 0;
  std::size_t asked_ = 0;  // where the last request taken ends
  std::size_t stack_changed_ = 0;
  std::optional<WindowPosition> exit_;
  // What waits to be written, and its parts, from its start.
  std::string pending_;
  std::vector<Segment> segments_;
  std::optional<HandBack> hand_back_;
  std::string armed_;
  // What the armed text was made from.
  struct ArmedFor {
    std::optional<WindowPosition> exit;
    bool synchronized = false;
    bool pop = false;
    friend bool operator==(const ArmedFor&, const ArmedFor&) = default;
  };
  ArmedFor armed_for_;
};

}  // namespace zendrivo::console
