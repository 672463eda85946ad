// zendrivo.exe, the Windows build, under wine on a pseudo-terminal.
//
// Wine's console host, run without a display, turns the program's console
// calls into terminal output in the 16 ANSI colours and the terminal's input
// into key events, so the same emulator reads back what a Windows console
// would show. Wine reads the time from the Linux side: libfaketime pins it.
//
// Known limits of wine, not worked around here: it does not report window
// resizes to the program, so a resize is not tested; it does not interpret
// VT sequences written to the console, which is why the Windows layer uses
// the console API; it has no console palette to set; it turns Ctrl-C into
// a control event (the Windows console, with processed input off, gives it
// as a key), which the control handler swallows, so both paths end alike.
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

// Wine starts slowly, the first time in a prefix above all.
constexpr std::chrono::milliseconds kWineDeadline{60'000};

const std::string& Prefix() {
  static const std::string prefix = std::string(ZENDRIVO_WINE_PREFIX);
  return prefix;
}

std::vector<std::string> WineEnvironment() {
  return {
      "WINEPREFIX=" + Prefix(),
      "WINEDEBUG=-all",
      "DISPLAY=",
      "WAYLAND_DISPLAY=",
      "TZ=UTC",
      "LD_PRELOAD=" FAKETIME_LIBRARY,
      "FAKETIME_DONT_FAKE_MONOTONIC=1",
      // Wine compares file times to decide whether its prefix is up to
      // date: faked ones would have it rebuilt at every start.
      "NO_FAKE_STAT=1",
  };
}

// Makes the prefix before the first test, so that no test waits for it.
class WinePrefix : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string command = "WINEPREFIX='" + Prefix() +
                                "' WINEDEBUG=-all DISPLAY= '" WINE_PROGRAM
                                "' wineboot --init </dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  // The prefix's server and services would linger.
  void TearDown() override {
    const std::string command =
        "WINEPREFIX='" + Prefix() + "' '" WINESERVER_PROGRAM "' -k >/dev/null 2>&1";
    [[maybe_unused]] const int ignored = std::system(command.c_str());
  }
};
const auto* const kPrefix = ::testing::AddGlobalTestEnvironment(new WinePrefix);

SessionOptions WineClock(const std::string& faketime, int columns = kPictureColumns,
                         int rows = kPictureRows) {
  SessionOptions options;
  options.program = WINE_PROGRAM;
  options.arguments = {ZENDRIVO_WINDOWS_EXE};
  options.columns = columns;
  options.rows = rows;
  options.environment = WineEnvironment();
  options.environment.push_back("FAKETIME=" + faketime);
  return options;
}

// A clock stopped at kStoppedTime: its one picture.
SessionOptions StoppedWineClock(int columns = kPictureColumns, int rows = kPictureRows) {
  return WineClock(kStoppedTime, columns, rows);
}

// The console shows a full block as the character in its colour, where the
// POSIX build paints a space: to the eye they are the same.
ScreenState AsSeen(ScreenState screen) {
  for (Cell& cell : screen.cells) {
    if (cell.text != "\u2588" || cell.style.blink) continue;
    cell.text = " ";
    if (cell.style.reverse) {
      cell.style.foreground = cell.style.background;
    } else {
      cell.style.background = cell.style.foreground;
    }
  }
  return screen;
}

::testing::AssertionResult ShowsWinePicture(const ScreenState& screen,
                                            const std::vector<Picture>& pictures) {
  return ShowsOneOf(AsSeen(screen), pictures);
}

::testing::AssertionResult WaitsForWinePicture(TerminalSession& session, const Picture& picture) {
  if (session.WaitFor(
          [&](const ScreenState& screen) { return ShowsWinePicture(screen, {picture}); },
          kWineDeadline)) {
    return ::testing::AssertionSuccess();
  }
  return ShowsWinePicture(session.Screen(), {picture});
}

// Wine's console host turns the terminal's echo off only once the program
// first reads its keys, some time after the picture shows: keys typed
// before that would be echoed over it.
::testing::AssertionResult WaitsUntilReadingKeys(TerminalSession& session) {
  const auto deadline = std::chrono::steady_clock::now() + kWineDeadline;
  while (std::chrono::steady_clock::now() < deadline && session.Running()) {
    if ((session.Settings().c_lflag & ECHO) == 0) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ::testing::AssertionFailure() << "the terminal still echoes";
}

TEST(WindowsConsoleTest, ShowsThePictureAtAPinnedTimeAndEscEndsWithIt) {
  TerminalSession session(StoppedWineClock());
  ASSERT_TRUE(WaitsForWinePicture(session, StoppedPicture()));
  EXPECT_FALSE(session.Screen().cursor.visible);
  ASSERT_TRUE(WaitsUntilReadingKeys(session));
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kWineDeadline), Ending::Exited(0));
  const ScreenState screen = session.Screen();
  EXPECT_TRUE(ShowsWinePicture(screen, {StoppedPicture()}));
  EXPECT_TRUE(screen.cursor.visible);
  EXPECT_EQ(screen.cursor.row, 23);
  EXPECT_EQ(screen.cursor.column, 1);
}

TEST(WindowsConsoleTest, CentresThePictureInALargerWindow) {
  TerminalSession session(StoppedWineClock(100, 31));
  ASSERT_TRUE(WaitsForWinePicture(session, StoppedPicture()));
  const ScreenState screen = session.Screen();
  EXPECT_EQ(PictureTop(screen), 3);
  EXPECT_EQ(PictureLeft(screen), 10);
  EXPECT_TRUE(BlankAroundPicture(AsSeen(screen)));
  ASSERT_TRUE(WaitsUntilReadingKeys(session));
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kWineDeadline), Ending::Exited(0));
  EXPECT_EQ(session.Screen().cursor.row, 3 + 23);
  EXPECT_EQ(session.Screen().cursor.column, 10 + 1);
}

// 22 rows: three of the four spacer rows above the digits are left out.
TEST(WindowsConsoleTest, LeavesSpacerRowsOutInALowerWindow) {
  Picture fitted = StoppedPicture();
  fitted.text.erase(fitted.text.begin() + 2, fitted.text.begin() + 5);
  fitted.colours.erase(fitted.colours.begin() + 2, fitted.colours.begin() + 5);
  const std::string wanted = Appearance(fitted);
  TerminalSession session(StoppedWineClock(kPictureColumns, 22));
  EXPECT_TRUE(session.WaitFor(
      [&](const ScreenState& screen) {
        return Appearance(AsSeen(screen), 0, 0, 22, kPictureColumns) == wanted;
      },
      kWineDeadline));
  ASSERT_TRUE(WaitsUntilReadingKeys(session));
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kWineDeadline), Ending::Exited(0));
  EXPECT_EQ(session.Screen().cursor.row, 20);
  EXPECT_EQ(session.Screen().cursor.column, 1);
}

// A window too small for the picture, and a large one with --fill: the
// console shows the same form as the POSIX terminal in a UTF-8 locale,
// cell for cell, and the cursor ends where it does.
struct FormWindow {
  const char* name;
  int columns;
  int rows;
  bool fill;
};

void PrintTo(const FormWindow& window, std::ostream* out) {
  *out << window.columns << " x " << window.rows << (window.fill ? " --fill" : "");
}

class WindowsFormTest : public ::testing::TestWithParam<FormWindow> {};

TEST_P(WindowsFormTest, ShowsTheFormThePosixTerminalShows) {
  const FormWindow& window = GetParam();
  const std::vector<std::string> arguments =
      window.fill ? std::vector<std::string>{"--fill"} : std::vector<std::string>{};
  const auto whole = [&](const ScreenState& screen) {
    return Appearance(AsSeen(screen), 0, 0, window.rows, window.columns);
  };

  SessionOptions posix_options = ClockStoppedAt(kStoppedTime);
  posix_options.columns = window.columns;
  posix_options.rows = window.rows;
  posix_options.arguments = arguments;
  SetVariable(posix_options, "LC_ALL=C.UTF-8");
  TerminalSession posix(posix_options);
  // The hint is the form's last line: under the date, or on --fill's frame.
  const std::string last_text = "Beenden mit Esc-Taste";
  ASSERT_TRUE(posix.WaitFor(
      [&](const ScreenState& screen) {
        for (int row = window.rows; row >= 1; --row) {
          const std::string text = screen.RowText(row);
          if (text.find_first_not_of(' ') == std::string::npos) continue;
          return text.find(last_text) != std::string::npos;
        }
        return false;
      },
      kDeadline));
  const std::string wanted = whole(posix.Screen());
  posix.Send("\x1b");
  ASSERT_EQ(posix.WaitForExit(kDeadline), Ending::Exited(0));
  const ScreenState posix_end = posix.Screen();

  SessionOptions options = StoppedWineClock(window.columns, window.rows);
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  TerminalSession session(options);
  EXPECT_TRUE(session.WaitFor([&](const ScreenState& screen) { return whole(screen) == wanted; },
                              kWineDeadline))
      << whole(session.Screen()) << "want:\n"
      << wanted;
  ASSERT_TRUE(WaitsUntilReadingKeys(session));
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kWineDeadline), Ending::Exited(0));
  const ScreenState screen = session.Screen();
  EXPECT_EQ(whole(screen), wanted) << "the last form stays";
  EXPECT_EQ(screen.cursor.row, posix_end.cursor.row);
  EXPECT_EQ(screen.cursor.column, posix_end.cursor.column);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowsFormTest,
                         ::testing::Values(FormWindow{"Text", 30, 6, false},
                                           FormWindow{"Fill", 160, 40, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The half-size form of the POSIX terminal is drawn in the quadrant blocks,
// which wine's console font (and the classic Windows ones) lack: the
// console draws it in the halves and the full block, each picture cell of
// the digits one half of a cell: at half height where the digits' 75
// columns fit, else at half width.
TEST(WindowsConsoleTest, SmallFormsAreDrawnInTheBlocksEveryConsoleFontHas) {
  const struct {
    const char* what;
    int columns;
    int rows;
    int rows_per_cell;
    const char* halves[4];  // neither picture cell a block, the first, the second, both
  } cases[] = {
      {"half height", 79, 12, 2, {" ", "\u2580", "\u2584", "\u2588"}},
      {"half width", 60, 20, 1, {" ", "\u258c", "\u2590", "\u2588"}},
  };
  const Picture& picture = StoppedPicture();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The digit area, rows 6 to 19 and columns 4 to 78, as the form's
    // characters: one row or column of the picture's per half.
    const int across = 3 - c.rows_per_cell;
    std::vector<std::vector<std::string>> digits;
    for (int row = 5; row < 19; row += c.rows_per_cell) {
      std::vector<std::string>& line = digits.emplace_back();
      for (int column = 3; column < 78; column += across) {
        const auto block = [&](int r, int k) {
          return k < 78 &&
                 picture.text[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] == '#';
        };
        const int second = (block(row, column) ? 1 : 0) |
                           (block(row + c.rows_per_cell - 1, column + across - 1) ? 2 : 0);
        line.push_back(c.halves[second]);
      }
    }
    TerminalSession session(StoppedWineClock(c.columns, c.rows));
    ASSERT_TRUE(session.WaitFor(
        [](const ScreenState& screen) {
          for (int row = 1; row <= screen.rows; ++row) {
            if (screen.RowText(row).find("Datum: 07.03.2024") != std::string::npos) return true;
          }
          return false;
        },
        kWineDeadline));
    const ScreenState screen = session.Screen();
    for (const Cell& cell : screen.cells) {
      EXPECT_FALSE(cell.text >= "\u2596" && cell.text <= "\u259f") << "a quadrant: " << cell.text;
    }
    const auto height = static_cast<int>(digits.size());
    const auto width = static_cast<int>(digits.front().size());
    bool found = false;
    for (int top = 1; !found && top + height - 1 <= screen.rows; ++top) {
      for (int left = 1; !found && left + width - 1 <= screen.columns; ++left) {
        bool same = true;
        for (int row = 0; same && row < height; ++row) {
          for (int column = 0; same && column < width; ++column) {
            same = screen.at(top + row, left + column).text ==
                   digits[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
          }
        }
        found = same;
      }
    }
    EXPECT_TRUE(found) << ::testing::PrintToString(screen.Text());
    ASSERT_TRUE(WaitsUntilReadingKeys(session));
    session.Send("\x1b");
    EXPECT_EQ(session.WaitForExit(kWineDeadline), Ending::Exited(0));
  }
}

// Which of `pictures` the screen shows whole: nothing while a redraw is
// under way, so that no test reads a picture half drawn.
std::optional<std::size_t> WholePictureShown(const ScreenState& screen,
                                             const std::vector<std::string>& appearances) {
  const std::string shown = PictureAppearance(AsSeen(screen));
  for (std::size_t k = 0; k < appearances.size(); ++k) {
    if (appearances[k] == shown) return k;
  }
  return std::nullopt;
}

// Two changes of the second after the keys show that the program still
// runs and has read them all; as only whole pictures count, a trace of a
// key on the screen would keep them from showing.
TEST(WindowsConsoleTest, IgnoresOtherKeysAndCtrlC) {
  TerminalSession session(WineClock("@2024-03-07 12:34:55.6"));
  std::vector<std::string> appearances;
  for (const Picture& picture : PicturesFrom(1709814895, 120)) {
    appearances.push_back(Appearance(picture));
  }
  ASSERT_TRUE(session.WaitFor(
      [&](const ScreenState& s) { return WholePictureShown(s, appearances).has_value(); },
      kWineDeadline));
  ASSERT_TRUE(WaitsUntilReadingKeys(session));
  for (const char* keys : {"aqxQX", "\r", "\x03", "\x1bOP", "\x1b[A", "\x1b[24~", "\x7f"}) {
    session.Send(keys);
  }
  std::optional<std::size_t> first;
  EXPECT_TRUE(session.WaitFor(
      [&](const ScreenState& s) {
        const std::optional<std::size_t> shown = WholePictureShown(s, appearances);
        if (!shown) return false;
        if (!first) first = shown;
        return *shown >= *first + 2;
      },
      kWineDeadline));
  EXPECT_TRUE(session.Running());
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kWineDeadline), Ending::Exited(0));
}

// NO_COLOR: the console's own colours (grey on black, which wine shows as
// the terminal's default) and the blocks as spaces in them reversed.
TEST(WindowsConsoleTest, WithNoColorDrawsBlocksInReverseVideo) {
  SessionOptions options = StoppedWineClock();
  options.environment.push_back("NO_COLOR=1");
  TerminalSession session(options);
  const Picture& picture = StoppedPicture();
  const auto reversed_where_blocks = [&](const ScreenState& screen) {
    for (int row = 1; row <= kPictureRows; ++row) {
      for (int column = 1; column <= kPictureColumns; ++column) {
        const char wanted =
            picture.text[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
        const Cell& cell = screen.at(row, column);
        const Style plain;
        Style reversed;
        reversed.foreground = 0;
        reversed.background = 7;
        if (cell.style != (wanted == '#' ? reversed : plain)) return false;
        if (cell.text != std::string(1, wanted == '#' ? ' ' : wanted)) return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(session.WaitFor(reversed_where_blocks, kWineDeadline));
  ASSERT_TRUE(WaitsUntilReadingKeys(session));
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kWineDeadline), Ending::Exited(0));
}

TEST(WindowsConsoleTest, RedirectedInputEndsTheClockWithStatusZero) {
  SessionOptions options = StoppedWineClock();
  options.input = Input::kPipe;
  options.queued_input = "some bytes";
  options.close_input = true;
  TerminalSession session(options);
  EXPECT_EQ(session.WaitForExit(kWineDeadline), Ending::Exited(0));
  EXPECT_TRUE(ShowsWinePicture(session.Screen(), {StoppedPicture()}));
}

TEST(WindowsConsoleTest, AnEscByteOfRedirectedInputEndsTheClock) {
  SessionOptions options = StoppedWineClock();
  options.input = Input::kPipe;
  TerminalSession session(options);
  ASSERT_TRUE(WaitsForWinePicture(session, StoppedPicture()));
  session.Send("ab\x1b");
  EXPECT_EQ(session.WaitForExit(kWineDeadline), Ending::Exited(0));
  EXPECT_TRUE(ShowsWinePicture(session.Screen(), {StoppedPicture()}));
}

// Far more than the clock reads ahead, the pipe kept open: only the Esc
// at its end can end the clock, once every byte before it has been read.
TEST(WindowsConsoleTest, AnEscAfterMuchRedirectedInputEndsTheClock) {
  SessionOptions options = StoppedWineClock();
  options.input = Input::kPipe;
  TerminalSession session(options);
  ASSERT_TRUE(WaitsForWinePicture(session, StoppedPicture()));
  session.Send(std::string(100'000, 'a') + "\x1b");
  EXPECT_EQ(session.WaitForExit(kWineDeadline), Ending::Exited(0));
  EXPECT_TRUE(ShowsWinePicture(session.Screen(), {StoppedPicture()}));
}

// Six hours before the last instant a Windows time can hold (14 September
// 30828): fourteen hours east of it, the local time lies beyond that, and
// the clock cannot tell it. It ends as on POSIX, never showing universal
// time in its place: the console given back, the message, status 1.
TEST(WindowsConsoleTest, ALocalTimeThatCannotBeToldEndsTheClockWithAMessage) {
  constexpr std::int64_t kLateUniversalTime = 910'692'705'600;  // 30828-09-13 20:00 UTC
  SessionOptions options = WineClock("+" + std::to_string(kLateUniversalTime - std::time(nullptr)));
  SetVariable(options, "TZ=Pacific/Kiritimati");
  TerminalSession session(options);
  EXPECT_EQ(session.WaitForExit(kWineDeadline), Ending::Exited(1));
  const ScreenState screen = session.Screen();
  std::string shown;
  for (const std::string& row : screen.Text()) shown += row + "\n";
  EXPECT_NE(shown.find("zendrivo: cannot convert the system time to the local time"),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("Datum"), std::string::npos) << shown;
  EXPECT_TRUE(screen.cursor.visible);
}

// The Windows build's tests of its console display need a console, which
// wine gives a program on a terminal: run there, they must pass, not skip.
TEST(WindowsConsoleTest, TheConsoleDisplaysOwnTestsPassInAConsole) {
  SessionOptions options;
  options.program = WINE_PROGRAM;
  options.arguments = {ZENDRIVO_WINDOWS_UNIT_TESTS, "--gtest_filter=ConsoleWindowTest.*",
                       "--gtest_brief=1", "--gtest_color=no"};
  options.environment = WineEnvironment();
  TerminalSession session(options);
  const std::optional<Ending> ending = session.WaitForExit(kWineDeadline);
  std::string shown;
  for (const std::string& row : session.Screen().Text()) shown += row + "\n";
  EXPECT_EQ(ending, Ending::Exited(0)) << shown;
  EXPECT_NE(shown.find("[  PASSED  ]"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("SKIPPED"), std::string::npos) << shown;
}

}  // namespace
}  // namespace zendrivo::e2e
