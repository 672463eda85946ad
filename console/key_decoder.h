// Turns the bytes a terminal sends into key texts, as a pure state machine.
//
// A key text is one character for a key with a character code (Esc is code
// 27, Ctrl-C code 3), or two characters, code 0 and the PC scan code, for a
// key without one (F1 gives 0 and 59). A UTF-8 character is one key text.
//
// ESC starts a sequence unless nothing follows it within kEscTimeout: only
// then is it the Esc key. While the terminal still owes a reply, though, a
// lone ESC may be the reply's first byte come ahead of the rest over a slow
// or bursty link: it waits until no reply is due any more (and the
// beginnings of a reply, ESC [ and ESC [ ? ..., wait as long), unless the
// byte after it decides sooner. ESC [ ? is a reply, however late its tail;
// anything else after a gap (another ESC, a key) makes the ESC Esc.
//
// CSI and SS3 sequences of the cursor, editing and function keys become
// their scan codes; ESC followed by another character is that character
// with Alt. Sequences the decoder does not know are consumed whole and
// dropped, so no byte of a sequence ever surfaces as Esc.
//
// Times are milliseconds on any monotonic scale; the decoder never reads a
// clock itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace zendrivo::console {

using Millis = std::chrono::milliseconds;

inline constexpr Millis kEscTimeout{50};
// The longest a pending ESC waits for a reply still due: beyond it a reply
// is taken as not coming, whatever the listener says.
inline constexpr Millis kLongestReplyWait{10'000};

// The terminal's replies the decoder recognises: the kitty keyboard
// protocol's flags (CSI ? flags u), the device attributes (CSI ? ... c) and
// a report that synchronized output is had (CSI ? 2026 ; 1 $ y or ; 2 $ y;
// a report that it is not is read away like any unknown sequence).
enum class Reply { kProtocolFlags, kDeviceAttributes, kSynchronizedOutput };

// Where the decoder reports the replies it hears, in order with the keys,
// and learns whether keys come in the protocol's encoding.
class ReplyListener {
 public:
  virtual ~ReplyListener() = default;
  virtual void Heard(Reply reply, Millis now) = 0;
  // Whether keys come under the protocol, where a lone ESC is never Esc.
  virtual bool KeysUnderProtocol() const = 0;
  // Whether a reply is still due at `now`. Between two events it holds up
  // to an instant and not after it: the decoder asks about times to come,
  // to find when its wait for a reply ends, and about the arrival of a byte
  // it holds (which counts as due only if it was due when fed, too).
  virtual bool RepliesDue(Millis now) const = 0;
};

class KeyDecoder {
 public:
  // Bytes that arrived at `now`, noting whether a reply was due then.
  void Feed(std::string_view bytes, Millis now);
  // The next complete key, deciding a pending ESC by `now`; nullopt when no
  // key is complete yet.
  std::optional<std::string> Next(Millis now);
  // While an incomplete sequence waits for more bytes: the instant at which
  // Next will decide it without them.
  std::optional<Millis> Deadline() const;
  // Bytes fed and not yet turned into keys.
  std::size_t Buffered() const { return bytes_.size(); }
  // Whether Next has a key without more input or time.
  bool KeyReady() const;

  // Replies go to `listener` (none: they are dropped like unknown
  // sequences, and keys are never under the protocol). Not owned.
  void ReportRepliesTo(ReplyListener* listener) { listener_ = listener; }

 private:
  struct Byte {
    unsigned char value;
    Millis arrival;
    bool reply_due;  // whether a reply was due when it came
  };
  enum class Parse {
    kKey,
    kDropped,
    kIncomplete,
    kFlagsReply,
    kAttributesReply,
    kSynchronizedReply
  };

  // Parses from the front of the buffer; on anything but kIncomplete sets
  // `length`.
  Parse ParseFront(std::string& key, std::size_t& length) const;
  Parse ParseEscape(std::string& key, std::size_t& length) const;
  Parse ParseSequence(std::string& key, std::size_t& length) const;
  Parse ParseUtf8(std::string& key, std::size_t& length) const;
  // Whether byte `index` followed byte `index - 1` within kEscTimeout.
  bool FollowsClosely(std::size_t index) const;
  // Whether the buffer's front, an ESC, and what came after it so far could
  // still be a reply's beginning: ESC, ESC [, ESC [ ? ....
  bool MayBeginReply() const;
  bool RepliesDueAt(Millis at) const { return listener_ != nullptr && listener_->RepliesDue(at); }
  // Whether byte `index` came while a reply was due that has not been heard
  // since.
  bool CameWhileReplyDue(std::size_t index) const {
    return bytes_[index].reply_due && RepliesDueAt(bytes_[index].arrival);
  }
  // With a reply due at `from`: the first instant after it at which none
  // is, kLongestReplyWait after it at the latest.
  Millis EndOfReplies(Millis from) const;
  bool EscapeCodesOnly() const { return listener_ != nullptr && listener_->KeysUnderProtocol(); }

  std::deque<Byte> bytes_;
  ReplyListener* listener_ = nullptr;
};

}  // namespace zendrivo::console
