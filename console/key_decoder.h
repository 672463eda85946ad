// Turns the bytes a terminal sends into key texts, as a pure state machine.
//
// A key text is one character for a key with a character code (Esc is code
// 27, Ctrl-C code 3), or two characters, code 0 and the PC scan code, for a
// key without one (F1 gives 0 and 59). A UTF-8 character is one key text.
//
// ESC starts a sequence unless nothing follows it within kEscTimeout: only
// then is it the Esc key. CSI and SS3 sequences of the cursor, editing and
// function keys become their scan codes; ESC followed by another character
// is that character with Alt. Sequences the decoder does not know are
// consumed whole and dropped, so no byte of a sequence ever surfaces as Esc.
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

class KeyDecoder {
 public:
  // Bytes that arrived at `now`.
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

  // The protocol's query and a device attributes request have been sent: a
  // flags reply before the attributes reply means support.
  void QueriedProtocol();
  // The protocol has been pushed, followed by a device attributes request:
  // keys after that reply come in the protocol's encoding.
  void PushedProtocol();
  // The protocol has been popped: keys come in the legacy encoding again.
  void PoppedProtocol();
  // nullopt until the terminal has answered the query.
  std::optional<bool> ProtocolSupported() const { return supported_; }
  // Whether a device attributes reply is still to come.
  bool RepliesDue() const { return attributes_seen_ < attributes_asked_; }
  // Whether a lone ESC is never Esc, as under the protocol.
  bool EscapeCodesOnly() const { return escape_codes_only_; }

 private:
  struct Byte {
    unsigned char value;
    Millis arrival;
  };
  enum class Parse { kKey, kDropped, kIncomplete, kFlagsReply, kAttributesReply };

  // Parses from the front of the buffer; on anything but kIncomplete sets
  // `length`.
  Parse ParseFront(std::string& key, std::size_t& length) const;
  Parse ParseEscape(std::string& key, std::size_t& length) const;
  Parse ParseSequence(std::string& key, std::size_t& length) const;
  Parse ParseUtf8(std::string& key, std::size_t& length) const;
  // Whether byte `index` followed byte `index - 1` within kEscTimeout.
  bool FollowsClosely(std::size_t index) const;
  void OnReply(Parse reply);

  std::deque<Byte> bytes_;
  // Device attributes requests sent and replies seen; the query's and the
  // push's request by their number.
  int attributes_asked_ = 0;
  int attributes_seen_ = 0;
  int query_reply_ = 0;  // 0: no query outstanding
  int push_reply_ = 0;   // 0: no push outstanding
  bool flags_seen_ = false;
  std::optional<bool> supported_;
  bool escape_codes_only_ = false;
};

}  // namespace zendrivo::console
