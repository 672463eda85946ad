#include "clock/clock_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "clock/glyphs.h"
#include "clock/layout.h"
#include "console/grid.h"
#include "fake_clock.h"
#include "picture.h"

namespace zendrivo::clock {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using testing::FakeTimeSource;
using testing::TextRows;

// Keys handed out one per poll, each once the fake clock has reached the
// pass it is scripted for; records what the screen showed at each poll.
class ScriptedKeyboard final : public console::KeySource {
 public:
  ScriptedKeyboard(const console::Screen& screen, std::deque<std::string> keys)
      : screen_(screen), keys_(std::move(keys)) {}

  std::string PollKey() override {
    ++polls;
    if (record_screens) screens_at_poll.push_back(TextRows(screen_));
    if (keys_.empty()) return {};
    std::string key = keys_.front();
    keys_.pop_front();
    return key;
  }
  bool Ended() const override { return ended; }
  std::optional<nanoseconds> UntilKeyMayBeReady() const override {
    if (keys_.empty()) return std::nullopt;
    return nanoseconds(0);
  }

  void Push(const std::string& key) { keys_.push_back(key); }

  int polls = 0;
  bool ended = false;
  bool record_screens = true;
  std::vector<std::vector<std::string>> screens_at_poll;

 private:
  const console::Screen& screen_;
  std::deque<std::string> keys_;
};

// Waiting moves the fake clock on; each presented picture is recorded.
class FakeDisplay final : public console::Display {
 public:
  FakeDisplay(FakeTimeSource& source, ScriptedKeyboard& keyboard, const console::Screen& screen)
      : source_(source), keyboard_(keyboard), screen_(screen) {}

  console::WindowShape Window() const override { return window; }
  void Present(const console::Grid& grid) override {
    ++presents;
    if (record_grids) grids.push_back(grid);
    if (on_present) {
      on_present(screen_);
    } else {
      presented.push_back(TextRows(screen_));
    }
    if (press_after_present && presented.size() == press_after_present) keyboard_.Push("\x1b");
  }
  void Refresh() override { refreshed_before.push_back(presents); }
  void Wait(nanoseconds timeout) override {
    waits.push_back(timeout);
    source_.Advance(timeout);
    if (end_after_waits && waits.size() >= end_after_waits) keyboard_.Push("\x1b");
    if (on_wait) on_wait();
  }

  // Replaces recording each picture, where there would be too many.
  std::function<void(const console::Screen&)> on_present;
  // What happens while waiting, as a signal that arrives.
  std::function<void()> on_wait;
  std::size_t presents = 0;
  // For each Refresh, how many pictures were presented before it.
  std::vector<std::size_t> refreshed_before;
  std::vector<std::vector<std::string>> presented;
  std::vector<nanoseconds> waits;
  std::size_t end_after_waits = 0;
  std::size_t press_after_present = 0;
  // The window the clock is drawn for, which a wait may change.
  console::WindowShape window;
  bool record_grids = false;
  std::vector<console::Grid> grids;  // each one presented, when recorded

 private:
  FakeTimeSource& source_;
  ScriptedKeyboard& keyboard_;
  const console::Screen& screen_;
};

std::string DigitRowsOf(const std::vector<std::string>& picture) {
  std::string rows;
  for (std::size_t row = 5; row < 19; ++row) rows += picture[row].substr(3, 75) + "\n";
  return rows;
}

std::string DigitsFor(const char* time) {
  console::Screen screen;
  screen.SetColour(1, 7);
  screen.ClearScreen();
  DrawDigitRows(screen, LoadGlyphTable(), time);
  return DigitRowsOf(TextRows(screen));
}

struct Rig {
  explicit Rig(std::deque<std::string> keys, int hour = 12, int minute = 0, int second = 0,
               int nanosecond = 100'000'000, int day = 7, int month = 3, int year = 2024)
      : source(year, month, day, hour, minute, second, nanosecond),
        clock(source),
        keyboard(screen, std::move(keys)),
        display(source, keyboard, screen) {}

  void Run() { RunClock(screen, clock, keyboard, display); }

  FakeTimeSource source;
  console::ClockServices clock;
  console::Screen screen;
  ScriptedKeyboard keyboard;
  FakeDisplay display;
};

TEST(ClockLoopTest, FirstPictureIsCompleteBeforeTheFirstKey) {
  Rig rig({"\x1b"});
  rig.Run();
  ASSERT_EQ(rig.keyboard.polls, 1);
  ASSERT_EQ(rig.display.presented.size(), 1u);
  const auto& at_poll = rig.keyboard.screens_at_poll[0];
  EXPECT_EQ(DigitRowsOf(at_poll), DigitsFor("12:00:00"));
  EXPECT_EQ(at_poll[21].substr(31, 17), "Datum: 07.03.2024");
  EXPECT_EQ(at_poll[24].substr(29, 22), "Beenden mit Esc-Taste ");
  EXPECT_EQ(rig.screen.cursor_row(), 23);
  EXPECT_EQ(rig.screen.cursor_column(), 1);
  EXPECT_TRUE(rig.display.waits.empty());
}

TEST(ClockLoopTest, OneKeyPerPassAndOnlyEscEnds) {
  const std::string f1{'\0', 59};
  Rig rig({"a", "\x03", f1, "\r", "", "\x1b", "b"});
  rig.Run();
  EXPECT_EQ(rig.keyboard.polls, 6);  // "b" after Esc is never read
  EXPECT_EQ(rig.display.presented.size(), 1u);
  for (const auto& picture : rig.keyboard.screens_at_poll) {
    EXPECT_EQ(picture, rig.display.presented[0]);
  }
}

TEST(ClockLoopTest, EndOfInputEndsTheLoop) {
  Rig rig({});
  rig.keyboard.ended = true;
  rig.Run();
  EXPECT_EQ(rig.keyboard.polls, 1);
  EXPECT_EQ(rig.display.presented.size(), 1u);
}

TEST(ClockLoopTest, KeysWithoutPauseStillLetSignalsIn) {
  // Input that never runs dry (a flood of keys, or /dev/zero as standard
  // input) must not keep a signal from being taken: the display is given
  // the chance after every key, without waiting.
  Rig rig(std::deque<std::string>(1000, "a"));
  rig.display.on_wait = [&] { rig.keyboard.ended = true; };
  rig.Run();
  EXPECT_EQ(rig.keyboard.polls, 2);
  ASSERT_EQ(rig.display.waits.size(), 1u);
  EXPECT_EQ(rig.display.waits[0], nanoseconds(0));
}

TEST(ClockLoopTest, WaitsUntilTheHalfSecondMarkAndRedrawsOncePerSecond) {
  Rig rig({});
  rig.display.end_after_waits = 6;
  rig.Run();
  // From 12:00:00.10: to the mark at .50, then a second at a time.
  ASSERT_EQ(rig.display.waits.size(), 6u);
  EXPECT_EQ(rig.display.waits[0], milliseconds(400));
  for (std::size_t i = 1; i < 6; ++i) EXPECT_EQ(rig.display.waits[i], milliseconds(1000));
  ASSERT_EQ(rig.display.presented.size(), 7u);
  EXPECT_EQ(DigitRowsOf(rig.display.presented[0]), DigitsFor("12:00:00"));
  EXPECT_EQ(DigitRowsOf(rig.display.presented[1]), DigitsFor("12:00:01"));
  EXPECT_EQ(DigitRowsOf(rig.display.presented[6]), DigitsFor("12:00:06"));
}

TEST(ClockLoopTest, EscDuringARedrawEndsRightAfterIt) {
  Rig rig({});
  rig.display.press_after_present = 2;  // Esc arrives while the second picture is drawn
  rig.Run();
  EXPECT_EQ(rig.display.presented.size(), 2u);
  EXPECT_EQ(rig.keyboard.screens_at_poll.back()[21].substr(31, 17), "Datum: 07.03.2024");
  EXPECT_EQ(DigitRowsOf(rig.keyboard.screens_at_poll.back()), DigitsFor("12:00:01"));
}

TEST(ClockLoopTest, MidnightShows24ThenZeroWithTheNewDate) {
  Rig rig({}, 23, 59, 59, 100'000'000, 31, 12, 2024);
  rig.display.end_after_waits = 3;
  rig.Run();
  ASSERT_EQ(rig.display.presented.size(), 4u);
  const auto& p = rig.display.presented;
  EXPECT_EQ(DigitRowsOf(p[0]), DigitsFor("23:59:59"));
  EXPECT_EQ(DigitRowsOf(p[1]), DigitsFor("24:00:00"));
  EXPECT_EQ(p[1][21].substr(31, 17), "Datum: 31.12.2024");
  EXPECT_EQ(DigitRowsOf(p[2]), DigitsFor("00:00:00"));
  EXPECT_EQ(p[2][21].substr(31, 17), "Datum: 01.01.2025");
  EXPECT_EQ(DigitRowsOf(p[3]), DigitsFor("00:00:01"));
  // 24:00:00 holds for half a second, until midnight itself.
  EXPECT_EQ(rig.display.waits[1], milliseconds(500));
}

// The grid presented is the window's, in the form its size takes: the
// picture at 80 x 25, the time as text in a small window; a window that
// changes during a wait is drawn for at once, before the time changes.
TEST(ClockLoopTest, PresentsAGridOfTheWindowInItsForm) {
  Rig rig({});
  rig.display.record_grids = true;
  rig.display.end_after_waits = 2;
  rig.display.on_wait = [&] {
    if (rig.display.waits.size() != 1) return;
    // The window changes, and the time has not moved on.
    rig.display.window = console::WindowShape{3, 20, false};
    rig.source.Advance(-rig.display.waits.back());
  };
  rig.Run();
  ASSERT_GE(rig.display.grids.size(), 2u);
  const console::Grid& picture = rig.display.grids[0];
  ASSERT_EQ(picture.rows(), 25);
  ASSERT_EQ(picture.columns(), 80);
  EXPECT_EQ(TextRows(picture), rig.display.presented[0]);
  const console::Grid& small = rig.display.grids[1];
  ASSERT_EQ(small.rows(), 3);
  ASSERT_EQ(small.columns(), 20);
  EXPECT_NE(TextRows(small)[0].find("12:00:00"), std::string::npos);
  EXPECT_NE(TextRows(small)[1].find("Datum: 07.03.2024"), std::string::npos);
  EXPECT_EQ(rig.display.presents, 3u) << "the resize drawn for at once, then the next second";
}

TEST(ClockLoopTest, DaylightSavingChangesShowEveryTimeStringAtItsInstant) {
  // Europe/Berlin, 2024: at 01:00 UTC on 31 March local time jumps from
  // 02:00 to 03:00, and at 01:00 UTC on 27 October from 03:00 back to
  // 02:00. The half second before each jump rounds up to the whole second
  // that is never reached, as 24:00:00 does before midnight; the jump
  // itself is drawn on the whole second.
  struct Redraw {
    const char* shown;
    const char* at_utc;
  };
  struct Case {
    int month, day;
    std::int64_t offset_before, offset_after;
    std::vector<Redraw> redraws;
  };
  const Case cases[] = {
      {3,
       31,
       3600,
       7200,
       {{"01:59:57", "00:59:57.100"},
        {"01:59:58", "00:59:57.500"},
        {"01:59:59", "00:59:58.500"},
        {"02:00:00", "00:59:59.500"},
        {"03:00:00", "01:00:00.000"},
        {"03:00:01", "01:00:00.500"},
        {"03:00:02", "01:00:01.500"}}},
      {10,
       27,
       7200,
       3600,
       {{"02:59:57", "00:59:57.100"},
        {"02:59:58", "00:59:57.500"},
        {"02:59:59", "00:59:58.500"},
        {"03:00:00", "00:59:59.500"},
        {"02:00:00", "01:00:00.000"},
        {"02:00:01", "01:00:00.500"},
        {"02:00:02", "01:00:01.500"}}},
  };
  for (const Case& c : cases) {
    Rig rig({}, 0, 59, 57, 100'000'000, c.day, c.month, 2024);
    const std::int64_t jump = FakeTimeSource(2024, c.month, c.day, 1, 0, 0).Now().seconds;
    rig.source.offset = [&c, jump](std::int64_t s) {
      return s < jump ? c.offset_before : c.offset_after;
    };
    rig.keyboard.record_screens = false;
    rig.display.end_after_waits = c.redraws.size() - 1;
    std::vector<std::vector<std::string>> pictures;
    std::vector<std::string> instants;
    rig.display.on_present = [&](const console::Screen& screen) {
      pictures.push_back(TextRows(screen));
      const console::Instant now = rig.source.Now();
      const auto of_day = now.seconds % 86'400;
      char text[32];
      std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", static_cast<int>(of_day / 3600),
                    static_cast<int>(of_day / 60 % 60), static_cast<int>(of_day % 60),
                    now.nanosecond / 1'000'000);
      instants.push_back(text);
    };
    rig.Run();
    ASSERT_EQ(pictures.size(), c.redraws.size()) << "month " << c.month;
    for (std::size_t i = 0; i < c.redraws.size(); ++i) {
      EXPECT_EQ(DigitRowsOf(pictures[i]), DigitsFor(c.redraws[i].shown))
          << "month " << c.month << ", redraw " << i << ": " << c.redraws[i].shown;
      EXPECT_EQ(instants[i], c.redraws[i].at_utc) << "month " << c.month << ", redraw " << i;
    }
  }
}

TEST(ClockLoopTest, EachNewMinuteRefreshesTheWholePictureOnce) {
  // 12:58:58.1 to 13:00:01: two new minutes, the second a new hour.
  Rig rig({}, 12, 58, 58);
  rig.keyboard.record_screens = false;
  rig.display.end_after_waits = 63;
  rig.display.on_present = [](const console::Screen&) {};
  rig.Run();
  EXPECT_EQ(rig.display.presents, 64u);
  EXPECT_EQ(rig.display.refreshed_before, (std::vector<std::size_t>{2, 62}));
}

TEST(ClockLoopTest, TwoDaysOfPassesStayExact) {
  // From 23:00 on 28 February 2024 through the leap day and two midnights:
  // every redraw shows the next second, with 24:00:00 before each 00:00:00.
  std::vector<std::string> expected;
  for (int second = 0; second < 2 * 86'400; ++second) {
    const int of_day = (23 * 3600 + second) % 86'400;
    if (of_day == 0) expected.push_back("24:00:00");
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", of_day / 3600, of_day / 60 % 60,
                  of_day % 60);
    expected.push_back(text);
  }
  Rig rig({}, 23, 0, 0, 0, 28, 2, 2024);
  rig.keyboard.record_screens = false;
  rig.display.end_after_waits = expected.size() - 1;
  // Each picture's digit rows are compared cell by cell with those drawn
  // for the expected time on a screen of the test's own: no text is made
  // of them, which would take most of the time.
  const GlyphTable glyphs = LoadGlyphTable();
  console::Screen reference;
  reference.SetColour(1, 7);
  reference.ClearScreen();
  const auto same_digit_rows = [](const console::Screen& a, const console::Screen& b) {
    for (int row = kDigitTopRow; row < kDigitTopRow + kGlyphRows; ++row) {
      if (std::memcmp(&a.at(row, kDigitLeftColumn), &b.at(row, kDigitLeftColumn),
                      75 * sizeof(console::Cell)) != 0) {
        return false;
      }
    }
    return true;
  };
  std::vector<std::string> dates;
  std::size_t mismatches = 0;
  rig.display.on_present = [&](const console::Screen& screen) {
    DrawDigitRows(reference, glyphs, expected.at(rig.display.presents - 1));
    if (!same_digit_rows(screen, reference)) ++mismatches;
    std::string date(17, ' ');
    for (std::size_t k = 0; k < date.size(); ++k) {
      date[k] = static_cast<char>(screen.at(22, 32 + static_cast<int>(k)).character);
    }
    if (dates.empty() || dates.back() != date) dates.push_back(date);
  };
  rig.Run();
  EXPECT_EQ(rig.display.presents, expected.size());
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(dates, (std::vector<std::string>{"Datum: 28.02.2024", "Datum: 29.02.2024",
                                             "Datum: 01.03.2024"}));
  for (const nanoseconds wait : rig.display.waits) EXPECT_LE(wait, milliseconds(1000));
}

}  // namespace
}  // namespace zendrivo::clock
