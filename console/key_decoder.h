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

 private:
  struct Byte {
    unsigned char value;
    Millis arrival;
  };
  enum class Parse { kKey, kDropped, kIncomplete };

  // Parses from the front of the buffer; on kKey or kDropped sets `length`.
  Parse ParseFront(std::string& key, std::size_t& length) const;
  Parse ParseEscape(std::string& key, std::size_t& length) const;
  Parse ParseUtf8(std::string& key, std::size_t& length) const;
  // Whether byte `index` followed byte `index - 1` within kEscTimeout.
  bool FollowsClosely(std::size_t index) const;

  std::deque<Byte> bytes_;
};

}  // namespace zendrivo::console
