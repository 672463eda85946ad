// The keyboard on standard input.
//
// On a terminal the bytes are decoded into key texts (KeyDecoder). Otherwise
// each poll reads one byte and returns it undecoded, and the end of the
// input ends it. A poll never blocks: the descriptor is read only when it
// has data, so O_NONBLOCK, which a terminal's input and output share, is
// never set. It is the only reader of its descriptor: a wait between polls
// watches what WaitDescriptor() names and tells what it saw, which answers
// the next poll without looking again; otherwise a poll looks itself, with
// a zero timeout.
//
// A terminal that has gone away (read gives 0 or EIO, or poll reports a
// hang-up) is never read again: PollKey throws TerminalGone, then and on
// every later call.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "console/key_decoder.h"
#include "console/key_source.h"

namespace zendrivo::console {

class Keyboard final : public KeySource {
 public:
  // `fd` is read, never closed.
  explicit Keyboard(int fd);

  std::string PollKey() override;
  bool Ended() const override { return ended_; }
  std::optional<std::chrono::nanoseconds> UntilKeyMayBeReady() const override;

  int fd() const { return fd_; }
  bool decodes() const { return is_terminal_; }

  // The descriptor a wait should watch for input, or -1 while no input is
  // wanted (it has ended, or enough of it is buffered).
  int WaitDescriptor() const;
  // What a wait saw on WaitDescriptor(): the revents of poll.
  void Saw(short revents);
  // The terminal's input has been discarded: what a wait saw is gone.
  void Discarded() { seen_ = Readiness::kUnknown; }

  // Where the terminal's replies, taken from the input by the decoder, are
  // reported (see KeyDecoder). Not owned.
  void ReportRepliesTo(ReplyListener* listener);
  // Reads and decodes the input while the listener says a reply is due,
  // until `until` on the decoder's scale (DecisionMillis) at most, as the
  // terminal is handed back; the keys that came with the replies are
  // dropped. Returns once `cut_short` (when given) says so, which it asks
  // after each wait for input: a signal has asked for a stop or an ending.
  void ReadAwayReplies(Millis until, const std::function<bool()>& cut_short = {});

 private:
  enum class Readiness { kUnknown, kNone, kData, kGone };

  // Whether data waits: what the last wait saw, or else a look now.
  Readiness Look();
  // Reads up to `size` bytes that are waiting, without blocking; 0 when
  // none are, or when the input has ended.
  std::size_t ReadAvailable(char* buffer, std::size_t size);
  // Takes in what waits on a terminal.
  void FeedDecoder();

  int fd_;
  bool is_terminal_;
  bool ended_ = false;
  Readiness seen_ = Readiness::kUnknown;
  KeyDecoder decoder_;
  ReplyListener* listener_ = nullptr;
};

// The monotonic clock.
std::chrono::nanoseconds MonotonicNow();

// An instant of the monotonic clock in the decoder's milliseconds: rounded
// up for the arrival of input, down for the moment a key is decided, so that
// the Esc timeout measured between the two is never short.
Millis ArrivalMillis(std::chrono::nanoseconds instant);
Millis DecisionMillis(std::chrono::nanoseconds instant);

}  // namespace zendrivo::console
