#include "console/key_decoder.h"

#include <algorithm>
#include <array>

namespace zendrivo::console {

namespace {

constexpr unsigned char kEsc = 0x1b;
// A key's escape sequence longer than this is garbage: it is dropped.
constexpr std::size_t kLongestSequence = 32;
// A reply (CSI ? and a parameter list) is as long as its list: xterm's
// device attributes take 35 bytes. No terminal's reply comes near this.
constexpr std::size_t kLongestReply = 256;

std::string ScanKey(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

// Scan codes of the keys a CSI "n~" sequence names, by n.
// clang-format off
int TildeScanCode(int n) {
  switch (n) {
    case 1: case 7: return 71;   // Home
    case 2: return 82;           // Ins
    case 3: return 83;           // Del
    case 4: case 8: return 79;   // End
    case 5: return 73;           // PgUp
    case 6: return 81;           // PgDn
    case 11: return 59;          // F1
    case 12: return 60;
    case 13: return 61;
    case 14: return 62;
    case 15: return 63;          // F5
    case 17: return 64;
    case 18: return 65;
    case 19: return 66;
    case 20: return 67;
    case 21: return 68;          // F10
    case 23: return 133;         // F11
    case 24: return 134;         // F12
    default: return 0;
  }
}

// clang-format on
// Scan codes of the keys named by the final letter of CSI or SS3.
int LetterScanCode(unsigned char final) {
  switch (final) {
    case 'A': return 72;  // Up
    case 'B': return 80;  // Down
    case 'C': return 77;  // Right
    case 'D': return 75;  // Left
    case 'E': return 76;  // keypad centre
    case 'H': return 71;  // Home
    case 'F': return 79;  // End
    case 'P': return 59;  // F1-F4
    case 'Q': return 60;
    case 'R': return 61;
    case 'S': return 62;
    default: return 0;
  }
}

// PC scan codes of Alt with a letter or digit; 0 where there is none.
int AltScanCode(unsigned char c) {
  // clang-format off
  static constexpr std::array<unsigned char, 26> kLetters = {
      30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  // clang-format on
  if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
  if (c >= '1' && c <= '9') return 120 + (c - '1');
  if (c == '0') return 129;
  return 0;
}

std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 1;
}

bool IsContinuation(unsigned char c) { return (c & 0xc0) == 0x80; }

void AppendUtf8(long code, std::string& out) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  }
}

// The key text of the kitty protocol's CSI code ; modifiers u, empty where
// the key has none. `modifiers` is the protocol's bit set, without its
// offset of one.
std::string ProtocolKey(long code, long modifiers) {
  constexpr long kShift = 1, kAlt = 2, kCtrl = 4, kCapsLock = 64, kNumLock = 128;
  const long held = modifiers & ~(kCapsLock | kNumLock);
  if (held == 0 || held == kShift) {
    if (code == 27 || code == 13 || code == 9 || code == 127) {
      return std::string(1, static_cast<char>(code));
    }
    const bool text = code >= 0x20 && code <= 0x10ffff && code != 0x7f &&
                      !(code >= 0xd800 && code <= 0xdfff) && !(code >= 0xe000 && code <= 0xf8ff);
    std::string key;
    if (text) AppendUtf8(code, key);
    return key;
  }
  if (held == kCtrl || held == (kCtrl | kShift)) {
    if (code >= 'a' && code <= 'z') return std::string(1, static_cast<char>(code & 0x1f));
    return {};
  }
  if (held == kAlt && code < 0x80) {
    const int alt = AltScanCode(static_cast<unsigned char>(code));
    if (alt != 0) return ScanKey(alt);
  }
  return {};
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, Millis now) {
  const bool reply_due = RepliesDueAt(now);
  for (const char c : bytes) bytes_.push_back(Byte{static_cast<unsigned char>(c), now, reply_due});
}

std::optional<std::string> KeyDecoder::Next(Millis now) {
  while (!bytes_.empty()) {
    std::string key;
    std::size_t length = 0;
    Parse parse = ParseFront(key, length);
    if (parse == Parse::kIncomplete) {
      const auto deadline = Deadline();
      if (!deadline || now < *deadline) return std::nullopt;
      // Nothing more came in time: decide with what is there.
      if (bytes_.front().value == kEsc && bytes_.size() == 1) {
        key.assign(1, static_cast<char>(kEsc));
        parse = Parse::kKey;
        length = 1;
      } else if (bytes_.front().value == kEsc && !FollowsClosely(1) && bytes_[1].value == '[' &&
                 (bytes_.size() < 3 || bytes_[2].value != '?')) {
        // An ESC waited for a reply that did not come: it stood alone.
        key.assign(1, static_cast<char>(kEsc));
        parse = Parse::kKey;
        length = 1;
      } else if (bytes_.front().value == kEsc && bytes_[1].value == kEsc) {
        // ESC ESC and no reply behind them: the second is decided alone.
        // While a reply is due the second may be the reply's, and the first
        // then stood alone.
        parse = CameWhileReplyDue(1) ? Parse::kKey : Parse::kDropped;
        key.assign(1, static_cast<char>(kEsc));
        length = 1;
      } else if (bytes_.front().value == kEsc && bytes_.size() == 2 &&
                 AltScanCode(bytes_[1].value) != 0) {
        key = ScanKey(AltScanCode(bytes_[1].value));
        parse = Parse::kKey;
        length = 2;
      } else {
        parse = Parse::kDropped;
        length = bytes_.size();
      }
    }
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(length));
    if (listener_ != nullptr) {
      if (parse == Parse::kFlagsReply) listener_->Heard(Reply::kProtocolFlags, now);
      if (parse == Parse::kAttributesReply) listener_->Heard(Reply::kDeviceAttributes, now);
      if (parse == Parse::kSynchronizedReply) listener_->Heard(Reply::kSynchronizedOutput, now);
    }
    if (parse == Parse::kKey) return key;
  }
  return std::nullopt;
}

std::optional<Millis> KeyDecoder::Deadline() const {
  if (bytes_.empty()) return std::nullopt;
  std::string key;
  std::size_t length = 0;
  if (ParseFront(key, length) != Parse::kIncomplete) return std::nullopt;
  // Under the protocol an escape sequence is only ever ended by its bytes.
  if (EscapeCodesOnly() && bytes_.front().value == kEsc) return std::nullopt;
  const Millis timeout = bytes_.back().arrival + kEscTimeout;
  if (MayBeginReply() && CameWhileReplyDue(0) && RepliesDueAt(timeout)) {
    return EndOfReplies(timeout);
  }
  return timeout;
}

bool KeyDecoder::MayBeginReply() const {
  return bytes_.front().value == kEsc && (bytes_.size() < 2 || bytes_[1].value == '[') &&
         (bytes_.size() < 3 || bytes_[2].value == '?');
}

Millis KeyDecoder::EndOfReplies(Millis from) const {
  // Due at `from`, and due up to an instant only: that instant, to the
  // millisecond, by halving.
  Millis due = from;
  Millis over = from + kLongestReplyWait;
  if (RepliesDueAt(over)) return over;
  while (over - due > Millis(1)) {
    const Millis middle = due + (over - due) / 2;
    (RepliesDueAt(middle) ? due : over) = middle;
  }
  return over;
}

bool KeyDecoder::KeyReady() const {
  if (bytes_.empty()) return false;
  std::string key;
  std::size_t length = 0;
  return ParseFront(key, length) != Parse::kIncomplete;
}

bool KeyDecoder::FollowsClosely(std::size_t index) const {
  return bytes_[index].arrival - bytes_[index - 1].arrival <= kEscTimeout;
}

KeyDecoder::Parse KeyDecoder::ParseFront(std::string& key, std::size_t& length) const {
  const unsigned char lead = bytes_.front().value;
  if (lead == kEsc) return ParseEscape(key, length);
  if (lead >= 0x80) return ParseUtf8(key, length);
  key.assign(1, static_cast<char>(lead));
  length = 1;
  return Parse::kKey;
}

KeyDecoder::Parse KeyDecoder::ParseEscape(std::string& key, std::size_t& length) const {
  if (bytes_.size() < 2) return Parse::kIncomplete;
  if (!EscapeCodesOnly() && !FollowsClosely(1) &&
      !(MayBeginReply() && CameWhileReplyDue(0) && CameWhileReplyDue(1))) {
    // The ESC stood alone long enough before the next byte came, and that
    // byte cannot go on a reply still due.
    key.assign(1, static_cast<char>(kEsc));
    length = 1;
    return Parse::kKey;
  }
  const unsigned char second = bytes_[1].value;
  if (second == kEsc) {
    // ESC ESC: the first is at most an Alt prefix of the second, unless the
    // second begins a reply (CSI ?), which no key is: then the first stood
    // alone. The second is decided on its own.
    if (bytes_.size() < 4) return Parse::kIncomplete;
    length = 1;
    if (!EscapeCodesOnly() && bytes_[2].value == '[' && bytes_[3].value == '?') {
      key.assign(1, static_cast<char>(kEsc));
      return Parse::kKey;
    }
    return Parse::kDropped;
  }
  if (second != '[' && second != 'O') {
    const int alt = AltScanCode(second);
    length = 2;
    if (alt == 0) return Parse::kDropped;
    key = ScanKey(alt);
    return Parse::kKey;
  }
  return ParseSequence(key, length);
}

KeyDecoder::Parse KeyDecoder::ParseSequence(std::string& key, std::size_t& length) const {
  // CSI: ESC [ marker? parameters intermediates final; SS3: ESC O final.
  // The linux console's F1-F5 are ESC [ [ A-E.
  const bool ss3 = bytes_[1].value == 'O';
  const bool linux_function = !ss3 && bytes_.size() > 2 && bytes_[2].value == '[';
  std::size_t i = linux_function ? 3 : 2;
  unsigned char marker = 0;
  if (!ss3 && !linux_function && i < bytes_.size() && bytes_[i].value >= 0x3c &&
      bytes_[i].value <= 0x3f) {
    marker = bytes_[i++].value;
  }
  // The first number of each of the first two parameters (sub-parameters
  // after ':' are skipped); -1 where a parameter is empty.
  std::array<long, 2> numbers = {-1, -1};
  std::size_t parameter = 0;
  bool in_subparameter = false;
  bool plain = true;  // digits and separators only, so far
  // A mode report, CSI ? mode ; value $ y: digits and separators, then $.
  bool mode_report = false;
  const auto limit = [&] { return marker == '?' && plain ? kLongestReply : kLongestSequence; };
  for (; i < bytes_.size() && i < limit(); ++i) {
    const unsigned char c = bytes_[i].value;
    if (c == kEsc || c < 0x20 || c > 0x7e) {
      // A sequence cut short by a new one or by garbage: drop what came.
      length = i;
      return Parse::kDropped;
    }
    if (linux_function || ss3 || (c >= 0x40 && c <= 0x7e)) {
      length = i + 1;
      if (marker == '?' && plain && c == 'u') return Parse::kFlagsReply;
      if (marker == '?' && plain && c == 'c') return Parse::kAttributesReply;
      if (marker == '?' && mode_report && c == 'y') {
        // Mode 2026 set (1) or reset (2): the terminal has synchronized
        // output. Unknown (0) or fixed (3, 4), it cannot be asked for.
        const bool has = numbers[0] == 2026 && (numbers[1] == 1 || numbers[1] == 2);
        return has ? Parse::kSynchronizedReply : Parse::kDropped;
      }
      if (marker != 0 || !plain) return Parse::kDropped;
      int scan = 0;
      if (linux_function) {
        scan = (c >= 'A' && c <= 'E') ? 59 + (c - 'A') : 0;
      } else if (c == '~') {
        scan = numbers[0] > 999 ? 0 : TildeScanCode(static_cast<int>(numbers[0]));
      } else if (c == 'u' && !ss3) {
        key = ProtocolKey(numbers[0], numbers[1] > 0 ? numbers[1] - 1 : 0);
        return key.empty() ? Parse::kDropped : Parse::kKey;
      } else {
        scan = LetterScanCode(c);
      }
      if (scan == 0) return Parse::kDropped;
      key = ScanKey(scan);
      return Parse::kKey;
    }
    if (c >= '0' && c <= '9') {
      if (!in_subparameter && parameter < numbers.size()) {
        long& number = numbers[parameter];
        // Saturated: no key has a code this large.
        number = number < 0 ? c - '0' : std::min(number * 10 + (c - '0'), 9'999'999L);
      }
    } else if (c == ';') {
      ++parameter;
      in_subparameter = false;
    } else if (c == ':') {
      in_subparameter = true;
    } else {
      mode_report = plain && c == '$' && i + 1 < bytes_.size() && bytes_[i + 1].value == 'y';
      plain = false;
    }
  }
  if (i >= limit()) {
    length = i;
    return Parse::kDropped;
  }
  return Parse::kIncomplete;
}

KeyDecoder::Parse KeyDecoder::ParseUtf8(std::string& key, std::size_t& length) const {
  const std::size_t expected = Utf8Length(bytes_.front().value);
  std::size_t i = 1;
  while (i < expected && i < bytes_.size() && IsContinuation(bytes_[i].value)) ++i;
  if (i < expected && i == bytes_.size()) return Parse::kIncomplete;
  // A complete character, or a broken one cut where it breaks.
  key.clear();
  for (std::size_t k = 0; k < i; ++k) key.push_back(static_cast<char>(bytes_[k].value));
  length = i;
  return Parse::kKey;
}

}  // namespace zendrivo::console
