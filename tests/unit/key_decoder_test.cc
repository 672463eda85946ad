#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "console/run_model.h"

namespace zendrivo::console {
namespace {

struct Arrival {
  std::string bytes;
  int at_ms;
};

// Feeds each arrival at its time and collects every key decided by then;
// finally lets a long time pass so that anything pending is decided.
std::vector<std::string> Decode(const std::vector<Arrival>& arrivals) {
  KeyDecoder decoder;
  std::vector<std::string> keys;
  auto drain = [&](int now) {
    while (auto key = decoder.Next(Millis(now))) keys.push_back(*key);
  };
  for (const Arrival& a : arrivals) {
    drain(a.at_ms);
    decoder.Feed(a.bytes, Millis(a.at_ms));
    drain(a.at_ms);
  }
  drain(arrivals.empty() ? 0 : arrivals.back().at_ms + 10'000);
  return keys;
}

std::string Scan(int code) { return std::string{'\0', static_cast<char>(code)}; }

TEST(KeyDecoderTest, DecodesKeysFromByteSequences) {
  struct Case {
    const char* what;
    std::vector<Arrival> input;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"letters", {{"ab", 0}}, {"a", "b"}},
      {"Ctrl-C, Enter, Backspace, Tab", {{"\x03\r\x7f\t", 0}}, {"\x03", "\r", "\x7f", "\t"}},
      {"lone ESC", {{"\x1b", 0}}, {"\x1b"}},
      {"arrows", {{"\x1b[A\x1b[B\x1b[C\x1b[D", 0}}, {Scan(72), Scan(80), Scan(77), Scan(75)}},
      {"application-mode arrows", {{"\x1bOA\x1bOD", 0}}, {Scan(72), Scan(75)}},
      {"F1-F4 as SS3", {{"\x1bOP\x1bOQ\x1bOR\x1bOS", 0}}, {Scan(59), Scan(60), Scan(61), Scan(62)}},
      {"F5, F10, F11, F12",
       {{"\x1b[15~\x1b[21~\x1b[23~\x1b[24~", 0}},
       {Scan(63), Scan(68), Scan(133), Scan(134)}},
      {"linux console F1 and F5", {{"\x1b[[A\x1b[[E", 0}}, {Scan(59), Scan(63)}},
      {"editing keys",
       {{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[H\x1b[F\x1b[1~\x1b[4~", 0}},
       {Scan(82), Scan(83), Scan(73), Scan(81), Scan(71), Scan(79), Scan(71), Scan(79)}},
      {"modified arrow keeps its key", {{"\x1b[1;5A", 0}}, {Scan(72)}},
      {"Alt-x", {{"\x1bx", 0}}, {Scan(45)}},
      {"UTF-8 letter", {{"\xc3\xa4", 0}}, {"\xc3\xa4"}},
      {"UTF-8 split over two reads", {{"\xe2\x82", 0}, {"\xac", 20}}, {"\xe2\x82\xac"}},
      {"unknown sequences are consumed whole", {{"\x1b[200~x\x1b[?1;2c", 0}}, {"x"}},
      {"mouse report is consumed", {{"\x1b[<0;10;20M", 0}}, {}},
      {"ESC then [A 5 ms later is an arrow", {{"\x1b", 0}, {"[A", 5}}, {Scan(72)}},
      {"ESC then a late byte is Esc and the byte", {{"\x1b", 0}, {"a", 51}}, {"\x1b", "a"}},
      {"sequence split over reads", {{"\x1b[", 0}, {"2", 30}, {"4~", 60}}, {Scan(134)}},
      {"ESC [ alone is not Esc", {{"\x1b[", 0}}, {}},
      {"ESC ESC then alone: one Esc", {{"\x1b\x1b", 0}}, {"\x1b"}},
      {"queued keys with Esc last", {{"ab\x1b", 0}}, {"a", "b", "\x1b"}},
      {"kitty protocol: Esc, Alt-x, Ctrl-C, a letter, Enter",
       {{"\x1b[27u\x1b[120;3u\x1b[99;5u\x1b[97u\x1b[13u", 0}},
       {"\x1b", Scan(45), "\x03", "a", "\r"}},
      {"kitty protocol: Shift-Esc and Esc with Caps Lock are Esc",
       {{"\x1b[27;2u\x1b[27;65u", 0}},
       {"\x1b", "\x1b"}},
      {"kitty protocol: Ctrl-Esc and keypad keys are no Esc; sub-parameters skipped",
       {{"\x1b[27;5u\x1b[57399u\x1b[27:1;1:3u", 0}},
       {"\x1b"}},
      {"kitty protocol: Esc followed at once by a key", {{"\x1b[27ux", 0}}, {"\x1b", "x"}},
      {"replies are no keys", {{"\x1b[?1u\x1b[?62;22ca", 0}}, {"a"}},
      {"Esc, then a reply 5 ms later", {{"\x1b", 0}, {"\x1b[?0u", 5}}, {"\x1b"}},
      {"Esc ESC and an arrow is Alt-Up's arrow", {{"\x1b\x1b[A", 0}}, {Scan(72)}},
      {"invalid UTF-8 byte is its own key",
       {{"\xff"
         "a",
         0}},
       {"\xff", "a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.input), c.keys) << c.what;
}

TEST(KeyDecoderTest, LoneEscWaitsForItsTimeout) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", Millis(100));
  EXPECT_EQ(decoder.Next(Millis(100)), std::nullopt);
  EXPECT_EQ(decoder.Deadline(), Millis(150));
  EXPECT_EQ(decoder.Next(Millis(149)), std::nullopt);
  EXPECT_EQ(decoder.Next(Millis(150)), "\x1b");
  EXPECT_EQ(decoder.Deadline(), std::nullopt);
  EXPECT_EQ(decoder.Buffered(), 0u);
}

// Hears the replies in order, says keys are under the protocol when the
// test says so, and owes the device attributes until `due_until` or until
// they come, as the run model does.
class RecordingListener final : public ReplyListener {
 public:
  void Heard(Reply reply, Millis now) override {
    heard.push_back({reply, now});
    if (reply == Reply::kDeviceAttributes) due_until = Millis(0);
  }
  bool KeysUnderProtocol() const override { return under_protocol; }
  bool RepliesDue(Millis now) const override { return now < due_until; }

  std::vector<std::pair<Reply, Millis>> heard;
  bool under_protocol = false;
  Millis due_until{0};
};

TEST(KeyDecoderTest, RepliesAreReportedInOrderAndNeverBecomeKeys) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Reply> replies;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"flags, then attributes",
       "\x1b[?0u\x1b[?62;22c",
       {Reply::kProtocolFlags, Reply::kDeviceAttributes},
       {}},
      {"attributes alone, keys around", "a\x1b[?1;2cb", {Reply::kDeviceAttributes}, {"a", "b"}},
      {"flags after the attributes",
       "\x1b[?1;2c\x1b[?0u",
       {Reply::kDeviceAttributes, Reply::kProtocolFlags},
       {}},
      {"split over reads", "a\x1b[?1", {}, {"a"}},
      {"synchronized output set, reset",
       "\x1b[?2026;1$y\x1b[?2026;2$y\x1b[?1;2c",
       {Reply::kSynchronizedOutput, Reply::kSynchronizedOutput, Reply::kDeviceAttributes},
       {}},
      // Unknown (0), permanently set (3) or reset (4), another mode, or a
      // report of an ANSI mode: read away, no key, no support.
      {"mode reports that say no",
       "\x1b[?2026;0$y\x1b[?2026;3$y\x1b[?2026;4$yx\x1b[?2027;1$y\x1b[2026;1$y\x1b[?2026;1$z",
       {},
       {"x"}},
      {"the device status, and a faulty one's", "\x1b[0nx\x1b[3n", {Reply::kStatus, Reply::kStatus},
       {"x"}},
      // Esc pressed just as the status reply comes, in one read.
      {"Esc right before a status", "\x1b\x1b[0n", {Reply::kStatus}, {"\x1b"}},
      // Not a status: dropped as unknown sequences, never keys either.
      {"other reports", "\x1b[5n\x1b[0;1n\x1b[?0n", {}, {}},
  };
  for (const Case& c : cases) {
    RecordingListener listener;
    KeyDecoder decoder;
    decoder.ReportRepliesTo(&listener);
    decoder.Feed(c.bytes, Millis(0));
    std::vector<std::string> keys;
    while (auto key = decoder.Next(Millis(7))) keys.push_back(*key);
    std::vector<Reply> replies;
    for (const auto& [reply, at] : listener.heard) {
      replies.push_back(reply);
      EXPECT_EQ(at, Millis(7)) << c.what;
    }
    EXPECT_EQ(replies, c.replies) << c.what;
    EXPECT_EQ(keys, c.keys) << c.what;
  }
}

// The answers real terminals give to the start-up query (the protocol's,
// synchronized output's, the device attributes), as recorded by the
// emulator tests (Debian 12's versions), whole and split at every byte.
TEST(KeyDecoderTest, RealTerminalsRepliesAreReadAsReplies) {
  struct Case {
    const char* terminal;
    std::string replies;
    bool flags;                 // the terminal has the keyboard protocol
    bool synchronized = false;  // and synchronized output
  };
  const Case cases[] = {
      {"xterm 379", "\x1b[?2026;0$y\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", false},
      {"kitty 0.26.5", "\x1b[?0u\x1b[?2026;2$y\x1b[?62;c", true, true},
      {"zutty 0.14", "\x1b[?64;1;9;15;21;22c", false},
      {"rxvt-unicode 9.30, asked for updates", "\x1b[?2026;0$y\x1b[?1;2c", false},
      {"alacritty 0.11.0", "\x1b[?6c", false},
      {"st 0.9", "\x1b[?6c", false},
      {"rxvt-unicode 9.30", "\x1b[?1;2c", false},
      {"mlterm 3.9.0", "\x1b[?63;1;2;3;4;6;7;15;18;22;29c", false},
      {"VTE 0.70 (xfce4-terminal, sakura)", "\x1b[?2026;4$y\x1b[?65;1;9c", false},
      {"konsole 22.12", "\x1b[?62;1;4c", false},
      {"qterminal 1.2", "\x1b[?1;2c", false},
      {"tmux 3.3a", "\x1b[?1;2c", false},
      {"a longest reply", "\x1b[?" + std::string(252, '1') + "c", false},
  };
  for (const Case& c : cases) {
    for (std::size_t split = 0; split < c.replies.size(); ++split) {
      RecordingListener listener;
      KeyDecoder decoder;
      decoder.ReportRepliesTo(&listener);
      std::vector<std::string> keys;
      decoder.Feed(c.replies.substr(0, split), Millis(0));
      while (auto key = decoder.Next(Millis(1))) keys.push_back(*key);
      decoder.Feed(c.replies.substr(split), Millis(2));
      while (auto key = decoder.Next(Millis(3))) keys.push_back(*key);
      std::vector<Reply> replies;
      for (const auto& heard : listener.heard) replies.push_back(heard.first);
      std::vector<Reply> expected;
      if (c.flags) expected.push_back(Reply::kProtocolFlags);
      if (c.synchronized) expected.push_back(Reply::kSynchronizedOutput);
      expected.push_back(Reply::kDeviceAttributes);
      EXPECT_EQ(replies, expected) << c.terminal << " split " << split;
      EXPECT_TRUE(keys.empty()) << c.terminal << " split " << split;
    }
  }
  // Beyond any real terminal's reply: garbage, which answers nothing.
  RecordingListener listener;
  KeyDecoder decoder;
  decoder.ReportRepliesTo(&listener);
  decoder.Feed("\x1b[?" + std::string(300, '1') + "c", Millis(0));
  while (decoder.Next(Millis(100))) {
  }
  EXPECT_TRUE(listener.heard.empty());
}

struct Decided {
  std::string key;
  int at_ms;
  friend bool operator==(const Decided&, const Decided&) = default;
};

std::ostream& operator<<(std::ostream& out, const Decided& decided) {
  out << '"';
  for (const char c : decided.key) {
    if (c == '\x1b') {
      out << "ESC";
    } else {
      out << c;
    }
  }
  return out << "\" at " << decided.at_ms;
}

// As the keyboard runs the decoder: takes the keys at each arrival and at
// each deadline it is given, and at no other time.
struct Decoding {
  std::vector<Decided> keys;
  std::vector<int> replies_at;  // when the device attributes were heard
};
// The device attributes are requested at `request_ms`, and due for a second.
Decoding DecodeWhileDue(const std::vector<Arrival>& arrivals, int request_ms) {
  RecordingListener listener;
  KeyDecoder decoder;
  decoder.ReportRepliesTo(&listener);
  Decoding decoding;
  std::size_t next = 0;
  int now = 0;
  for (int wake = 0; wake < 100; ++wake) {
    if (now == request_ms) listener.due_until = Millis(request_ms + 1000);
    while (next < arrivals.size() && arrivals[next].at_ms == now) {
      decoder.Feed(arrivals[next++].bytes, Millis(now));
    }
    while (auto key = decoder.Next(Millis(now))) decoding.keys.push_back({*key, now});
    const auto deadline = decoder.Deadline();
    if (deadline) {
      EXPECT_GT(deadline->count(), now) << "a wait that would spin";
    }
    int wakes_at = next < arrivals.size() ? arrivals[next].at_ms : -1;
    if (deadline && (wakes_at < 0 || deadline->count() < wakes_at)) {
      wakes_at = static_cast<int>(deadline->count());
    }
    if (request_ms > now && (wakes_at < 0 || request_ms < wakes_at)) wakes_at = request_ms;
    if (wakes_at < 0) break;
    now = wakes_at;
  }
  EXPECT_EQ(decoder.Buffered(), 0u);
  for (const auto& [reply, at] : listener.heard) {
    if (reply == Reply::kDeviceAttributes)
      decoding.replies_at.push_back(static_cast<int>(at.count()));
  }
  return decoding;
}

// The device attributes are due from 0 until 1000 ms (unless the case asks
// for them later); the reply's ESC may come far ahead of the rest. An ESC
// is Esc once the byte after it cannot go on a reply, or once no reply is
// due.
TEST(KeyDecoderTest, WhileAReplyIsDueALoneEscWaitsForIt) {
  struct Case {
    const char* what;
    std::vector<Arrival> input;
    std::vector<Decided> keys;
    std::vector<int> replies_at;
    int request_ms = 0;
  };
  const Case cases[] = {
      {"the reply's ESC 100 ms ahead", {{"\x1b", 0}, {"[?62;22c", 100}}, {}, {100}},
      {"the reply's ESC 500 ms ahead", {{"\x1b", 0}, {"[?62;22c", 500}}, {}, {500}},
      {"ESC [ ahead", {{"\x1b[", 0}, {"?1;2c", 300}}, {}, {300}},
      {"ESC [ ? 6 ahead", {{"\x1b[?6", 0}, {"4;1;2c", 700}}, {}, {700}},
      {"ahead, and a key after the reply", {{"\x1b", 0}, {"[?6cx", 400}}, {{"x", 400}}, {400}},
      {"Esc never answered: Esc when the reply is no longer due",
       {{"\x1b", 0}},
       {{"\x1b", 1000}},
       {}},
      {"Esc late in the window", {{"\x1b", 980}}, {{"\x1b", 1030}}, {}},
      {"Esc, then the reply", {{"\x1b", 0}, {"\x1b[?62c", 300}}, {{"\x1b", 300}}, {300}},
      {"Esc, then a key", {{"\x1b", 0}, {"x", 200}}, {{"\x1b", 200}, {"x", 200}}, {}},
      {"Esc, then an arrow", {{"\x1b", 0}, {"\x1b[A", 200}}, {{"\x1b", 200}, {Scan(72), 200}}, {}},
      {"Esc, the reply's ESC at once, the rest later",
       {{"\x1b\x1b", 0}, {"[?62c", 400}},
       {{"\x1b", 50}},
       {400}},
      {"Esc and the reply together", {{"\x1b\x1b[?62c", 100}}, {{"\x1b", 100}}, {100}},
      {"ESC then [ late, and nothing more: Esc, then the key [",
       {{"\x1b", 0}, {"[", 200}},
       {{"\x1b", 1000}, {"[", 1000}},
       {}},
      {"an arrow within the timeout is an arrow", {{"\x1b", 0}, {"[A", 20}}, {{Scan(72), 20}}, {}},
      {"no longer due: Esc after the timeout", {{"\x1b", 1500}}, {{"\x1b", 1550}}, {}},
      {"no longer due: a late tail is no reply",
       {{"\x1b", 1500}, {"[?6c", 1700}},
       {{"\x1b", 1550}, {"[", 1700}, {"?", 1700}, {"6", 1700}, {"c", 1700}},
       {}},
      // What came before the request is no part of its reply.
      {"Esc before the request", {{"\x1b", 0}}, {{"\x1b", 50}}, {}, 30},
      {"ESC ESC before the request", {{"\x1b\x1b", 0}}, {{"\x1b", 50}}, {}, 30},
  };
  for (const Case& c : cases) {
    const Decoding decoding = DecodeWhileDue(c.input, c.request_ms);
    EXPECT_EQ(decoding.keys, c.keys) << c.what;
    EXPECT_EQ(decoding.replies_at, c.replies_at) << c.what;
  }
}

// The run model as the listener: its request is due for kReplyWindow, and
// the decoder finds that window's end to the millisecond.
static_assert(kReplyWindow < kLongestReplyWait, "a pending ESC would stop waiting too soon");
TEST(KeyDecoderTest, WithTheRunModelALoneEscWaitsUntilTheReplyWindowCloses) {
  for (const bool answered : {false, true}) {
    RunModel model;
    model.Start(false);
    model.RepliesComeBack();
    const Millis sent{1000};
    const Actions query = model.FrameReady("frame", WindowPosition{});
    model.Wrote(query.write.size(), sent);
    ASSERT_TRUE(model.RepliesDue(sent));
    KeyDecoder decoder;
    decoder.ReportRepliesTo(&model);
    decoder.Feed("\x1b", sent + Millis(10));
    EXPECT_EQ(decoder.Deadline(), sent + kReplyWindow) << answered;
    if (answered) {
      // The reply's ESC came ahead of the rest: both are the reply. (The
      // second answers the request that checks the status answer.)
      decoder.Feed("[?62;22c\x1b[0n\x1b[?62;22c", sent + Millis(500));
      EXPECT_EQ(decoder.Next(sent + Millis(500)), std::nullopt);
      EXPECT_FALSE(model.SplitRepliesDue(sent + Millis(500)));
      EXPECT_EQ(decoder.Buffered(), 0u);
    } else {
      EXPECT_EQ(decoder.Next(sent + kReplyWindow - Millis(1)), std::nullopt);
      EXPECT_EQ(decoder.Next(sent + kReplyWindow), "\x1b");
    }
  }
}

// A status reply due after each frame over a slow link holds no lone ESC
// back: only the replies that come apart (CSI ? ...) do.
TEST(KeyDecoderTest, AStatusReplyDueLeavesEscAtOnce) {
  RunModel model;
  model.Start(false);
  model.RepliesComeBack();
  const Actions first = model.FrameReady("frame", WindowPosition{});
  model.Wrote(first.write.size(), Millis{0});
  // A slow link: the answers take their time.
  model.Heard(Reply::kProtocolFlags, Millis{300});
  model.Heard(Reply::kDeviceAttributes, Millis{300});
  model.Heard(Reply::kStatus, Millis{300});
  model.Heard(Reply::kDeviceAttributes, Millis{300});
  const Actions second = model.FrameReady("next", WindowPosition{});
  model.Wrote(second.write.size(), Millis{400});
  ASSERT_TRUE(model.RepliesDue(Millis{500}));
  KeyDecoder decoder;
  decoder.ReportRepliesTo(&model);
  decoder.Feed("\x1b", Millis{500});
  EXPECT_EQ(decoder.Deadline(), Millis{500} + kEscTimeout);
  EXPECT_EQ(decoder.Next(Millis{500} + kEscTimeout), "\x1b");
  // Its answer, whole, is heard, and frees the next frame.
  decoder.Feed("\x1b[0n", Millis{600});
  EXPECT_EQ(decoder.Next(Millis{600}), std::nullopt);
  EXPECT_FALSE(model.RepliesDue(Millis{600}));
  EXPECT_TRUE(model.MayTakeFrame(Millis{600}));
}

TEST(KeyDecoderTest, UnderTheProtocolLoneEscIsNeverEscAndHasNoDeadline) {
  RecordingListener listener;
  KeyDecoder decoder;
  decoder.ReportRepliesTo(&listener);
  // Sent before the terminal took the push: still the legacy encoding.
  decoder.Feed("\x1b", Millis(10));
  EXPECT_EQ(decoder.Next(Millis(100)), "\x1b");
  listener.under_protocol = true;
  decoder.Feed("\x1b", Millis(200));
  EXPECT_EQ(decoder.Deadline(), std::nullopt);
  EXPECT_EQ(decoder.Next(Millis(10'000)), std::nullopt);
  // An arrow split over a slow link is an arrow, however late its tail.
  decoder.Feed("[A", Millis(20'000));
  EXPECT_EQ(decoder.Next(Millis(20'000)), Scan(72));
  EXPECT_EQ(decoder.Next(Millis(20'000)), std::nullopt);
  decoder.Feed("\x1b[27u", Millis(20'001));
  EXPECT_EQ(decoder.Next(Millis(20'001)), "\x1b");
  // Popped: a lone ESC is Esc again, after its timeout.
  listener.under_protocol = false;
  decoder.Feed("\x1b", Millis(30'000));
  EXPECT_EQ(decoder.Next(Millis(30'050)), "\x1b");
  // A status reply behind a lone ESC is still heard.
  listener.under_protocol = true;
  decoder.Feed("\x1b", Millis(40'000));
  decoder.Feed("\x1b[0n", Millis(41'000));
  EXPECT_EQ(decoder.Next(Millis(41'000)), std::nullopt);
  ASSERT_FALSE(listener.heard.empty());
  EXPECT_EQ(listener.heard.back().first, Reply::kStatus);
}

TEST(KeyDecoderTest, NoByteOfASequenceEverSurfacesAsEsc) {
  // Every prefix of every known sequence, left to time out, is not Esc.
  const std::string overlong = "\x1b[" + std::string(40, '1') + "A";
  for (const std::string& sequence :
       {std::string("\x1b[A"), std::string("\x1bOP"), std::string("\x1b[15~"),
        std::string("\x1b[27;5u"), std::string("\x1b[?62;22c"), std::string("\x1b[1;5A"),
        std::string("\x1b[[A"), overlong}) {
    for (std::size_t length = 2; length <= sequence.size(); ++length) {
      for (const std::string& key : Decode({{sequence.substr(0, length), 0}})) {
        EXPECT_NE(key, "\x1b") << length;
      }
    }
  }
}

}  // namespace
}  // namespace zendrivo::console
