// The life of one run on a terminal, as a pure state machine: what the
// clock has given the terminal, what the terminal still owes the clock, and
// what to do at each event so that every way out gives everything back.
//
// Given: the terminal's input settings (raw input), the screen modes (the
// cursor hidden, autowrap off) and the kitty keyboard protocol pushed.
// Bytes count as given only once a write has taken them: the executor
// reports how much of each write went out (Wrote), so a push or a pop cut
// short by a stop or a stalled output is known not to have reached the
// terminal, and the model never pops more than was pushed.
//
// Owed: the replies to the device attributes requests that went out with
// the protocol's query and its push. A reply is due for kReplyWindow after
// its request went out, and no longer: an ending waits for the replies
// still due until then at most, and kEndReplyWait at most (so that none is
// echoed to the shell, and the program still ends soon), and a
// terminal that never answers costs nothing after the window. A stop waits
// only kStopReplyWait: the shell is waiting. Deadlines are
// looked at only when an event brings the time: they never wake anyone.
//
// The phases: not started, running, stopped (the terminal handed back to
// the shell until a continue), ended (handed back for good) and abandoned
// (the terminal has gone: nothing more is written or set).
//
// A hand-back whose replies do not come, or whose restore the output does
// not take, means a terminal that is not reading what the clock wrote: what
// it has not read yet (a frame, a request, the restore) is dropped and the
// restore written again, so that the terminal answers nothing after the
// shell has it and the restore is the next thing it reads.
//
// Each event returns the Actions to take. An executor carries them out in
// the order the fields are declared and reports back what the terminal did
// (Wrote, Heard); it decides nothing about the terminal itself. Times are
// instants on any monotonic scale, in milliseconds.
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
#include "console/window_fit.h"

namespace zendrivo::console {

// How long a reply to a request is waited for, from the request's write.
inline constexpr Millis kReplyWindow{1000};
// How long a stop waits for replies still due: the shell is waiting.
inline constexpr Millis kStopReplyWait{100};
// How long an ending waits for them at most: the program ends well within
// a second of being asked to.
inline constexpr Millis kEndReplyWait{750};

// A screen mode: the sequence that sets it and the one that gives it back.
struct ScreenMode {
  std::string_view set;
  std::string_view reset;
};

inline constexpr std::array<ScreenMode, 2> kScreenModes = {{
    {"\x1b[?25l", "\x1b[?25h"},  // the cursor hidden, shown again
    {"\x1b[?7l", "\x1b[?7h"},    // autowrap off, on again
}};

// The kitty keyboard protocol: its query, answered by CSI ? flags u where
// it is supported, then a device attributes request, which every terminal
// answers; the push of flag 1, disambiguated escape codes, with a request
// whose answer marks where keys start to come in that encoding; the pop.
inline constexpr std::string_view kProtocolQuery = "\x1b[?u\x1b[c";
inline constexpr std::string_view kProtocolPush = "\x1b[>1u";
inline constexpr std::string_view kAttributesRequest = "\x1b[c";
inline constexpr std::string_view kProtocolPop = "\x1b[<u";
inline constexpr std::string_view kResetColours = "\x1b[0m";

// The largest row or column a window can have (a terminal tells its size in
// 16 bits).
inline constexpr int kLargestPosition = 65535;
// The longest restore text the model makes: a cursor move to the largest
// position, then the resets and the pop. The fatal-signal path keeps it in
// a fixed buffer.
inline constexpr std::size_t kLongestRestoreText = [] {
  std::size_t length = std::string_view("\x1b[65535;65535H").size() + kResetColours.size();
  for (const ScreenMode& mode : kScreenModes) length += mode.reset.size();
  return length + kProtocolPop.size();
}();

// What to do, in this order.
struct Actions {
  bool take_settings = false;  // make the terminal's input raw
  // The fatal-signal restore text to arm before the write, as it now is.
  std::optional<std::string> arm;
  // Drop the output the terminal has not read yet; report it with Dropped.
  bool drop_unsent_output = false;
  std::string write;  // one write; report what it took with Wrote
  // Read the input, deciding the replies, until none is due or this
  // instant has come; then report RepliesAwaited.
  std::optional<Millis> await_replies_until;
  bool discard_input = false;       // drop what waits in the terminal's input
  bool give_back_settings = false;  // the input settings as they were
  bool disarm = false;              // nothing for a fatal signal to restore
};

class RunModel final : public ReplyListener {
 public:
  enum class Phase { kNotStarted, kRunning, kStopped, kEnded, kAbandoned };

  // The clock takes the terminal: its input settings where `has_settings`
  // (a terminal whose settings the clock sets), the fatal restore, the
  // screen modes.
  Actions Start(bool has_settings);
  // The terminal's replies come back to the clock's keyboard: the
  // protocol's query goes out with the next frame.
  void MayQuery();
  // A frame to write, with the position a restore leaves the cursor at: the
  // frame's bytes, led by the query the first time.
  Actions Frame(std::string frame, WindowPosition exit, Millis now);
  // What the last write took: all of it, or `count` bytes before a stop, a
  // signal or a stalled output cut it short. Rearms when what reached the
  // terminal changes what a restore must undo.
  Actions Wrote(std::size_t count, Millis now);
  // A write failed: the output takes nothing more.
  void WriteFailed();
  // Time has passed: replies past their window are no longer due, and a
  // push the terminal has asked for by its replies goes out.
  Actions TimePassed(Millis now);
  // The terminal is handed to the shell for a stop, and taken back. A
  // continue while running (after a stop that could not be caught) takes
  // the settings and the modes again.
  Actions Stop(Millis now);
  Actions Continue(Millis now);
  // Every ending that can still reach the terminal: Esc, the end of the
  // input, a terminating signal, a failed output. Idempotent.
  Actions End(Millis now);
  // The wait of a hand-back for its replies is over: any still unanswered
  // when it ran its course were not read by the terminal, and what it has
  // not read is dropped.
  Actions RepliesAwaited(Millis now);
  // The output the terminal had not read has been dropped: the replies it
  // would have asked for will never come, and the restore goes out again.
  Actions Dropped(Millis now);
  // The terminal has gone: nothing more is written or set, except the
  // input's settings when only a write failed (the keyboard may be another
  // terminal).
  Actions Abandon(Millis now);

  void Heard(Reply reply, Millis now) override;
  bool KeysUnderProtocol() const override { return keys_under_protocol_; }
  bool RepliesDue(Millis now) const override;

  Phase phase() const { return phase_; }
  // The last frame was cut short: the next one must be drawn in full.
  bool frame_cut() const { return frame_cut_; }
  bool settings_taken() const { return settings_taken_; }
  // A write has failed: nothing more is written.
  bool writes_closed() const { return writes_closed_; }
  bool screen_modes_given() const { return screen_modes_given_; }
  bool protocol_pushed() const { return pushed_; }
  std::optional<bool> protocol_supported() const { return supported_; }
  // What a fatal signal restores now (also what End would write).
  const std::string& armed() const { return armed_; }

 private:
  enum class Effect { kModesSet, kQuery, kPush, kPushRequest, kPop, kModesReset, kFrame };
  // A part of the write not yet reported.
  struct Segment {
    std::size_t start;
    std::size_t end;
    Effect effect;
  };
  struct Request {
    bool is_query;  // else the push's
    Millis deadline;
  };

  void Append(Actions& actions, std::string_view bytes, Effect effect);
  std::string RestoreText() const;
  // Arms the restore text in `actions` if it differs from the armed one.
  void Rearm(Actions& actions);
  // Replies past their window at `now` (all of them at Millis::max()) are
  // no longer due.
  void Forgive(Millis now);
  bool MayPush() const;
  // What Stop and End share: the terminal handed back.
  Actions GiveBack(Millis now, Millis reply_wait);
  // The restore text as the write of a hand-back, with its effects.
  void AppendRestore(Actions& actions);
  // Whether the output not yet read may be dropped: once a hand-back.
  bool MayDrop() const;

  Phase phase_ = Phase::kNotStarted;
  bool has_settings_ = false;
  bool queried_ = false;
  bool writes_closed_ = false;
  bool settings_taken_ = false;
  bool screen_modes_given_ = false;
  bool pushed_ = false;
  bool push_in_write_ = false;  // a push is in the write not yet reported
  bool query_due_ = false;      // the query goes out with the next frame
  bool keys_under_protocol_ = false;
  bool flags_heard_ = false;
  std::optional<bool> supported_;
  std::deque<Request> requests_;  // attribute requests that went out, unanswered
  std::optional<WindowPosition> exit_;
  bool frame_cut_ = false;
  std::vector<Segment> segments_;
  bool restore_popped_ = false;           // the hand-back's restore carries the pop
  bool dropped_ = false;                  // this hand-back has dropped the unread output
  std::optional<Millis> awaiting_until_;  // the end of the hand-back's wait for replies
  std::string armed_;
};

}  // namespace zendrivo::console
