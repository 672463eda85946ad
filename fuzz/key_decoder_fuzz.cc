// The key decoder on arbitrary bytes arriving at arbitrary times.
//
// The input is a list of arrivals. Each starts with a header byte: its low
// four bits are the number of bytes that arrive (0 is a poll without
// input), bits 4-5 how many keys are then asked for (3: all there are), bit
// 6 sends a request with the arrival, whose reply is then due for a second
// or until a device-attributes reply is heard, and bit 7 stretches the gap
// before the arrival sixteenfold. A second byte is that gap in
// milliseconds; the bytes themselves follow.
//
// Checked: every key is non-empty and at most four bytes long; a key Esc
// is only ever an ESC byte after which nothing came within the timeout (or
// only a terminal's reply, or while a reply was due another ESC), or the
// kitty protocol's CSI 27 u, and every lone ESC does become Esc (unless,
// while a reply was due, ESC [ came after it); after asking for all keys,
// what stays buffered is one incomplete sequence with a deadline still to
// come; and after a long quiet time nothing is left undecided.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"

namespace {

using zendrivo::console::kEscTimeout;
using zendrivo::console::KeyDecoder;
using zendrivo::console::Millis;
using zendrivo::console::Reply;
using zendrivo::console::ReplyListener;

constexpr unsigned char kEsc = 0x1b;
// The longest incomplete sequence the decoder may hold back: a terminal's
// reply, which may be far longer than a key's sequence.
constexpr std::size_t kMostUndecided = 256;
constexpr Millis kReplyWindow{1000};

// Owes a reply from each request for kReplyWindow, until one is heard.
class Requests final : public ReplyListener {
 public:
  void Heard(Reply reply, Millis) override {
    if (reply == Reply::kDeviceAttributes) due_until_ = Millis(0);
  }
  bool KeysUnderProtocol() const override { return false; }
  bool RepliesDue(Millis now) const override { return now < due_until_; }

  void Sent(Millis now) {
    due_until_ = now + kReplyWindow;
    sent_.push_back(now);
  }
  // Whether a reply may have been due at `at`, whatever was heard.
  bool MaybeDue(Millis at) const {
    for (const Millis sent : sent_) {
      if (sent <= at && at < sent + kReplyWindow) return true;
    }
    return false;
  }

 private:
  Millis due_until_{0};
  std::vector<Millis> sent_;
};

void Fail(const char* what) {
  std::fprintf(stderr, "key decoder: %s\n", what);
  std::abort();
}

class Checker {
 public:
  Checker() { decoder_.ReportRepliesTo(&requests_); }

  void Request(Millis now) { requests_.Sent(now); }

  void Feed(std::string_view chunk, Millis now) {
    decoder_.Feed(chunk, now);
    for (const char c : chunk) {
      bytes_.push_back(static_cast<unsigned char>(c));
      arrivals_.push_back(now);
    }
    if (decoder_.Buffered() > bytes_.size() - consumed_) Fail("holds more than was fed");
  }

  // Asks for up to `count` keys at `now`; false once no key is complete.
  bool Take(int count, Millis now) {
    for (int k = 0; k < count; ++k) {
      const auto key = decoder_.Next(now);
      const std::size_t consumed = bytes_.size() - decoder_.Buffered();
      if (consumed < consumed_) Fail("took back bytes it had consumed");
      consumed_ = consumed;
      if (!key) return false;
      if (key->empty()) Fail("empty key text");
      if (key->size() > 4) Fail("key text longer than a UTF-8 character");
      if (*key == "\x1b") CheckEsc(now);
    }
    return true;
  }

  void TakeAll(Millis now) {
    while (Take(1, now)) {
    }
    if (decoder_.Buffered() > kMostUndecided) Fail("too many bytes left undecided");
    const auto deadline = decoder_.Deadline();
    if (decoder_.Buffered() == 0 && deadline) Fail("deadline with nothing buffered");
    if (decoder_.Buffered() > 0 && !deadline) Fail("undecided bytes without a deadline");
    if (deadline && *deadline <= now) Fail("deadline already past: a poll would spin");
  }

  void Finish(Millis now) {
    const Millis quiet = now + Millis(10'000);
    TakeAll(quiet);
    if (decoder_.Buffered() != 0 || decoder_.Deadline()) Fail("undecided after a long quiet time");
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
      const bool alone = i + 1 == bytes_.size() || arrivals_[i + 1] - arrivals_[i] > kEscTimeout;
      const bool may_be_reply = i + 1 < bytes_.size() && bytes_[i + 1] == '[' &&
                                requests_.MaybeDue(arrivals_[i]) &&
                                requests_.MaybeDue(arrivals_[i + 1]);
      if (bytes_[i] == kEsc && alone && !may_be_reply && escs_.count(i) == 0) {
        Fail("a lone ESC did not become Esc");
      }
    }
  }

 private:
  // The Esc just returned must be the last byte consumed, an ESC that
  // nothing followed within the timeout as far as the decoder could know.
  void CheckEsc(Millis now) {
    const std::size_t index = consumed_ - 1;
    if (bytes_[index] == 'u' && EndsProtocolEsc(index)) return;
    if (bytes_[index] != kEsc) Fail("Esc from a byte other than ESC");
    if (index + 1 < bytes_.size()) {
      const bool reply_may_follow =
          ReplyAt(index + 1) ||
          (bytes_[index + 1] == kEsc && requests_.MaybeDue(arrivals_[index + 1]));
      if (arrivals_[index + 1] - arrivals_[index] <= kEscTimeout && !reply_may_follow) {
        Fail("Esc though a byte followed");
      }
    } else if (now - arrivals_[index] < kEscTimeout) {
      Fail("Esc before its timeout");
    }
    escs_.insert(index);
  }

  // Whether the bytes up to `end` are the kitty protocol's Esc, CSI 27 u,
  // with nothing but parameters between. The key's number may carry
  // leading zeros, as any parameter may.
  bool EndsProtocolEsc(std::size_t end) const {
    std::size_t start = end;
    while (start > 0 && bytes_[start] != kEsc) --start;
    const std::string sequence(bytes_.begin() + static_cast<std::ptrdiff_t>(start),
                               bytes_.begin() + static_cast<std::ptrdiff_t>(end) + 1);
    if (!sequence.starts_with("\x1b[") ||
        sequence.find_first_not_of("0123456789;:", 2) != sequence.size() - 1) {
      return false;
    }
    const std::size_t digits = sequence.find_first_not_of('0', 2);
    return sequence.compare(digits, 2, "27") == 0 &&
           sequence.find_first_not_of("0123456789", digits) == digits + 2;
  }

  // Whether a terminal's reply, CSI ?, begins at `index`.
  // A reply starts there: one to a request (CSI ?), or a device status
  // (CSI 0 n, CSI 3 n), which is a reply whether or not one is due.
  bool ReplyAt(std::size_t index) const {
    if (index + 2 >= bytes_.size() || bytes_[index] != kEsc || bytes_[index + 1] != '[') {
      return false;
    }
    const unsigned char next = bytes_[index + 2];
    return next == '?' ||
           ((next == '0' || next == '3') && index + 3 < bytes_.size() && bytes_[index + 3] == 'n');
  }

  Requests requests_;
  KeyDecoder decoder_;
  std::vector<unsigned char> bytes_;
  std::vector<Millis> arrivals_;
  std::size_t consumed_ = 0;
  std::set<std::size_t> escs_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Checker checker;
  Millis now(1000);
  std::size_t at = 0;
  while (at + 2 <= size) {
    const std::uint8_t header = data[at];
    const int gap = data[at + 1] * ((header & 0x80) != 0 ? 16 : 1);
    at += 2;
    const std::size_t length = std::min<std::size_t>(header & 0x0f, size - at);
    const int asks = (header >> 4) & 0x03;
    now += Millis(gap);
    if ((header & 0x40) != 0) checker.Request(now);
    if (length > 0) {
      checker.Feed(std::string_view(reinterpret_cast<const char*>(data + at), length), now);
    }
    at += length;
    if (asks == 3) {
      checker.TakeAll(now);
    } else {
      checker.Take(asks, now);
    }
  }
  checker.Finish(now);
  return 0;
}
