#include "console/posix/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "clock/drawing.h"
#include "clock/glyphs.h"
#include "clock/window_drawing.h"
#include "console/frame_encoder.h"
#include "console/presentation.h"
#include "picture.h"
#include "pty.h"
#include "terminal_model.h"
#include "terminal_settings.h"

namespace zendrivo::console {
namespace {

using clock::FitWindow;
using clock::Placement;
using testing::Pty;
using testing::SameSettings;

// Presents `screen` as the clock does: the grid of the terminal's window
// drawn from it, the time as text where the window is small.
void Show(Terminal& terminal, const Screen& screen) {
  clock::WindowDrawing drawing(false);
  Grid grid;
  const clock::ClockFace face{"12:34:56", {}, "Datum: 07.03.2024"};
  drawing.Draw(terminal.Window(), screen, face, grid);
  terminal.Present(grid);
}

Screen Picture() {
  Screen screen;
  screen.SetColour(1, 7);
  screen.ClearScreen();
  screen.MoveCursor(22, 32);
  screen.WriteLine("Datum: 07.03.2024");
  return screen;
}

// A pipe whose reader has gone: writing to it fails with EPIPE.
class ClosedPipe {
 public:
  ClosedPipe() {
    previous_ = signal(SIGPIPE, SIG_IGN);
    if (pipe(fds_) != 0) throw std::runtime_error("no pipe");
    close(fds_[0]);
  }
  ~ClosedPipe() {
    close(fds_[1]);
    signal(SIGPIPE, previous_);
  }
  int writer() const { return fds_[1]; }

 private:
  int fds_[2] = {-1, -1};
  void (*previous_)(int) = SIG_DFL;
};

TEST(TerminalTest, OutputGoneAtTheStartLeavesTheKeyboardAsItWas) {
  Pty pty(25, 80);
  termios before{};
  tcgetattr(pty.slave(), &before);
  ClosedPipe out;
  try {
    Terminal terminal(pty.slave(), out.writer());
    ADD_FAILURE() << "a closed pipe took the first write";
  } catch (const OutputFailed& failure) {
    EXPECT_STREQ(failure.what(), "cannot write to standard output: Broken pipe");
  }
  termios after{};
  tcgetattr(pty.slave(), &after);
  EXPECT_TRUE(SameSettings(after, before));
}

TEST(TerminalTest, StartingInASmallWindowShowsTheTimeAsText) {
  Pty pty(20, 70);
  Terminal terminal(pty.slave(), pty.slave());
  Show(terminal, Picture());
  const std::string shown = pty.ReadUntil("Datum");
  EXPECT_NE(shown.find("12:34:56"), std::string::npos);
  EXPECT_EQ(shown.find("Das Fenster"), std::string::npos);
}

TEST(TerminalTest, RestoreLeavesTheCursorUnderThePictureAndTheSettingsAsBefore) {
  Pty pty(30, 100);
  termios before{};
  tcgetattr(pty.slave(), &before);
  {
    Terminal terminal(pty.slave(), pty.slave());
    termios running{};
    tcgetattr(pty.slave(), &running);
    EXPECT_EQ(running.c_lflag & (ICANON | ECHO | ISIG), 0u);
    Show(terminal, Picture());
    pty.ReadUntil("Datum");
    // Restored as on a signal or a stop: the cursor goes to where the
    // screen's cursor stood, row 23 column 1 of the picture centred in
    // the window, and is shown again.
    terminal.Restore();
  }
  const std::string shown = pty.ReadUntil("\x1b[?25h");
  const std::string restore = "\x1b[25;11H\x1b[0m\x1b[?7h\x1b[?25h";
  ASSERT_GE(shown.size(), restore.size());
  EXPECT_EQ(shown.substr(shown.size() - restore.size()), restore);
  termios after{};
  tcgetattr(pty.slave(), &after);
  EXPECT_TRUE(SameSettings(after, before));
}

// A terminal that has stopped reading, its output full: the restore would
// wait behind what it has not read, or never go out at all. That is
// dropped, and the restore is the next thing the terminal reads.
TEST(TerminalTest, ARestoreTheOutputDoesNotTakeGoesOutInPlaceOfWhatWasNotRead) {
  Pty pty(25, 80);
  std::size_t filled = 0;
  {
    Terminal terminal(pty.slave(), pty.slave());
    // The terminal's output filled through a second, non-blocking open.
    const int filler = open(ttyname(pty.slave()), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    const std::string text(4096, 'x');
    // The kernel passes what the terminal holds on to its other side after
    // a write found it full, making room again: filled until it stays full.
    for (pollfd entry{filler, POLLOUT, 0};; entry.revents = 0) {
      for (ssize_t wrote; (wrote = write(filler, text.data(), text.size())) > 0;) {
        filled += static_cast<std::size_t>(wrote);
      }
      if (poll(&entry, 1, 500) == 0) break;
    }
    close(filler);
    terminal.Restore();
  }
  const std::string restore = "\x1b[0m\x1b[?7h\x1b[?25h";
  const std::string shown = pty.ReadUntil(restore);
  ASSERT_TRUE(shown.ends_with(restore)) << "the restore never reached the terminal";
  EXPECT_LT(static_cast<std::size_t>(std::count(shown.begin(), shown.end(), 'x')), filled)
      << "nothing was dropped";
}

// Whether the terminal is the clock's input or not (its input redirected),
// the clock sets its modes, and what is typed there and not read is
// discarded at the end rather than left for the shell to run.
TEST(TerminalTest, TypedInputIsDiscardedAtTheEndWhetherOrNotItIsTheClocksInput) {
  for (const bool redirected : {true, false}) {
    SCOPED_TRACE(redirected ? "input redirected" : "input from the terminal");
    Pty pty(25, 80);
    termios before{};
    tcgetattr(pty.slave(), &before);
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    {
      Terminal terminal(redirected ? input[0] : pty.slave(), pty.slave());
      termios running{};
      tcgetattr(pty.slave(), &running);
      EXPECT_EQ(running.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
      EXPECT_EQ(running.c_iflag & IXON, 0u);
      pty.Type("\x1b[B\x1als\r");
      ASSERT_TRUE(Pty::Readable(pty.slave()));
      terminal.Restore();
    }
    int waiting = -1;
    ASSERT_EQ(ioctl(pty.slave(), FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 0) << "typed keys left for the shell";
    termios after{};
    tcgetattr(pty.slave(), &after);
    EXPECT_TRUE(SameSettings(after, before));
    close(input[0]);
    close(input[1]);
  }
}

// The input a pipe, the window too small for the picture so that nothing
// is written, and no SIGHUP: the wait itself must see the terminal gone.
TEST(TerminalTest, AWaitSeesTheTerminalHungUpWhenItIsNotTheInput) {
  Pty pty(10, 20);
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  {
    Keyboard keyboard(input[0]);
    Terminal terminal(input[0], pty.slave());
    terminal.WatchKeyboard(keyboard);
    pty.HangUp();
    EXPECT_THROW(terminal.Wait(std::chrono::seconds(30)), TerminalGone);
  }
  close(input[0]);
  close(input[1]);
}

// The clock's picture at `time`.
Screen ClockAt(std::string_view time) {
  Screen screen;
  clock::PrepareScreen(screen);
  clock::DrawDigitRows(screen, clock::LoadGlyphTable(), time);
  return screen;
}

// Everything waiting in the pipe `fd`.
std::string Drain(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string all;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
    all.append(buffer, static_cast<std::size_t>(got));
  }
  return all;
}

// What an ordinary second writes, the last digit turning from 6 to 7,
// replayed into a model of the terminal that shows the picture before it
// at `placement`: afterwards the window shows the picture after it; the
// second wrote the digit rows and the date line again, every cell of them
// and nothing else, in at most `most_bytes`; and the cursor is parked at
// `exit` with the colours reset.
void ExpectOrdinarySecond(const std::string& second, const Screen& before, const Screen& after,
                          const Placement& placement, int rows, int columns, WindowPosition exit) {
  const Capabilities capabilities{};
  testing::TerminalModel terminal(rows, columns, capabilities);
  FrameEncoder encoder(capabilities);
  std::string first;
  testing::EncodeChange(encoder, nullptr, before.cells(), placement, first, rows);
  encoder.Park(exit.row, exit.column, first);
  terminal.Feed(first);
  terminal.Mark();
  terminal.Feed(second);
  EXPECT_EQ(terminal.fault(), "");
  EXPECT_EQ(testing::Differences(terminal, testing::GridOf(after.cells(), placement, rows)), "");
  std::string wrong;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      bool redrawn = false;
      for (const testing::Area& area : testing::kRedrawnAreas) {
        redrawn = redrawn || (row >= area.top && row <= area.bottom && column >= area.left &&
                              column <= area.right);
      }
      const int window_row = placement.rows[static_cast<std::size_t>(row - 1)];
      if (terminal.WrittenSinceMark(window_row, placement.left + column) != redrawn) {
        wrong += " " + std::to_string(row) + "," + std::to_string(column);
      }
    }
  }
  EXPECT_EQ(wrong, "") << "cells written or not written against the redraw";
  EXPECT_EQ(terminal.cursor_row(), exit.row);
  EXPECT_EQ(terminal.cursor_column(), exit.column);
  EXPECT_EQ(terminal.pen(), testing::Look{});
  // No more than a plain writer of the same cells would send: a move to
  // the start of each row, each character, and a colour change of 5 bytes
  // (16 colours) wherever a cell's colours differ from its left
  // neighbour's; then the 9 bytes of the parking. The benchmark compares
  // with a careful writer.
  std::size_t most_bytes = 9;
  for (const testing::Area& area : testing::kRedrawnAreas) {
    for (int row = area.top; row <= area.bottom; ++row) {
      most_bytes += 8 + static_cast<std::size_t>(area.right - area.left + 1);
      for (int column = area.left; column <= area.right; ++column) {
        const Cell& cell = after.at(row, column);
        const auto colour = [](const Cell& c) {
          return c.character == kFullBlock ? c.attribute & 0x0f : c.attribute >> 4;
        };
        if (column == area.left || colour(cell) != colour(after.at(row, column - 1))) {
          most_bytes += 5;
        }
      }
    }
  }
  EXPECT_LE(second.size(), most_bytes);
}

TEST(TerminalTest, AnOrdinarySecondWritesTheTimeAgainAndNothingElse) {
  const Screen before = ClockAt("12:34:56");
  const Screen after = ClockAt("12:34:57");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const int in_fd = open("/dev/null", O_RDONLY);
  {
    Terminal terminal(in_fd, fds[1]);
    Show(terminal, before);
    Drain(fds[0]);
    Show(terminal, after);
    ExpectOrdinarySecond(Drain(fds[0]), before, after, Placement{}, kRows, kColumns, {23, 1});
    terminal.Finish();
  }
  close(fds[0]);
  close(fds[1]);
  close(in_fd);

  // Centred in a larger window: the same cells, two rows down and ten
  // columns across.
  Pty pty(30, 100);
  const std::string parked = "\x1b[0m\x1b[25;11H";
  std::string first;
  {
    Terminal terminal(pty.slave(), pty.slave());
    Show(terminal, before);
    first = pty.ReadUntil(parked);
    Show(terminal, after);
    terminal.Restore();
  }
  const std::string all = pty.ReadUntil("\x1b[?25h");
  const std::size_t end = all.find(parked, first.size());
  ASSERT_NE(end, std::string::npos);
  ExpectOrdinarySecond(all.substr(first.size(), end + parked.size() - first.size()), before, after,
                       FitWindow(30, 100).placement, 30, 100, {25, 11});
}

// A picture where every cell differs in colour from the one before it, so
// that a frame is many times larger than a pipe holds.
Screen Checkered(int phase) {
  Screen screen;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      screen.SetColour((row + column + phase) % 16, (row * column + phase) % 8);
      screen.MoveCursor(row, column);
      screen.WriteText(std::string(1, static_cast<char>('a' + (row + column + phase) % 26)));
    }
  }
  return screen;
}

// Presents two pictures and finishes, writing to `out_fd`.
void ShowTwoPictures(int out_fd) {
  const int in_fd = open("/dev/null", O_RDONLY);
  {
    Terminal terminal(in_fd, out_fd);
    Show(terminal, Checkered(0));
    // The second picture would replace the first while it waits.
    while (terminal.sending()) terminal.Wait(std::chrono::seconds(1));
    Show(terminal, Checkered(1));
    terminal.Finish();
  }
  close(in_fd);
}

std::string ReadAll(int fd, bool slowly) {
  std::string all;
  char buffer[512];
  for (;;) {
    if (slowly) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return all;
    all.append(buffer, static_cast<std::size_t>(got));
  }
}

void OnAlarm(int) {}

TEST(TerminalTest, EveryByteArrivesThroughPartialAndInterruptedWrites) {
  // What a file, where every write is whole, receives.
  char name[] = "/tmp/zendrivo-terminal-XXXXXX";
  const int file = mkstemp(name);
  ASSERT_GE(file, 0);
  unlink(name);
  ShowTwoPictures(file);
  lseek(file, 0, SEEK_SET);
  const std::string expected = ReadAll(file, false);
  close(file);
  ASSERT_GT(expected.size(), 20'000u);

  struct Case {
    const char* what;
    bool nonblocking;  // writes come back short, then EAGAIN
    bool interrupted;  // a blocked write is cut short by a signal
  };
  for (const Case c : {Case{"non-blocking pipe", true, false},
                       Case{"blocking pipe and a signal every millisecond", false, true}}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
#ifdef F_SETPIPE_SZ
    fcntl(fds[1], F_SETPIPE_SZ, 4096);
#endif
    if (c.nonblocking) fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    std::string received;
    sigset_t alarm_only;
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    // The reader never takes the alarm: it is meant for the writer.
    pthread_sigmask(SIG_BLOCK, &alarm_only, nullptr);
    std::thread reader([&] { received = ReadAll(fds[0], true); });
    pthread_sigmask(SIG_UNBLOCK, &alarm_only, nullptr);
    struct sigaction previous {};
    if (c.interrupted) {
      struct sigaction action {};
      action.sa_handler = OnAlarm;  // no SA_RESTART: write returns early
      sigaction(SIGALRM, &action, &previous);
      const itimerval every_millisecond{{0, 1000}, {0, 1000}};
      setitimer(ITIMER_REAL, &every_millisecond, nullptr);
    }
    ShowTwoPictures(fds[1]);
    if (c.interrupted) {
      const itimerval off{};
      setitimer(ITIMER_REAL, &off, nullptr);
      sigaction(SIGALRM, &previous, nullptr);
    }
    close(fds[1]);
    reader.join();
    close(fds[0]);
    EXPECT_EQ(received, expected) << c.what;
  }
}

TEST(TerminalTest, AWriteErrorEndsThePictureForGood) {
  ClosedPipe out;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const int in_fd = open("/dev/null", O_RDONLY);
  {
    Terminal terminal(in_fd, fds[1]);
    close(fds[0]);  // the reader goes away
    EXPECT_THROW(Show(terminal, Checkered(0)), OutputFailed);
    EXPECT_THROW(Show(terminal, Checkered(1)), OutputFailed);
    EXPECT_NO_THROW(terminal.Restore());
  }
  close(fds[1]);
  close(in_fd);
}

TEST(TerminalTest, AFailedRestoreIsToldAtTheNormalEnd) {
  ClosedPipe ignoring_sigpipe;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const int in_fd = open("/dev/null", O_RDONLY);
  {
    Terminal terminal(in_fd, fds[1]);
    Show(terminal, Picture());  // a pipe holds it whole
    close(fds[0]);
    EXPECT_THROW(terminal.Finish(), OutputFailed);
  }
  close(fds[1]);
  close(in_fd);
}

}  // namespace
}  // namespace zendrivo::console
