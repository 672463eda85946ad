#include "console/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "pty.h"

namespace zendrivo::console {
namespace {

using testing::Pty;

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

bool SameSettings(const termios& a, const termios& b) {
  return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag;
}

TEST(TerminalTest, OutputGoneAtTheStartLeavesTheKeyboardAsItWas) {
  Pty pty(25, 80);
  termios before{};
  tcgetattr(pty.slave(), &before);
  ClosedPipe out;
  EXPECT_THROW(Terminal(pty.slave(), out.writer()), TerminalGone);
  termios after{};
  tcgetattr(pty.slave(), &after);
  EXPECT_TRUE(SameSettings(after, before));
}

TEST(TerminalTest, StartingInASmallWindowShowsTheNotice) {
  Pty pty(20, 70);
  Terminal terminal(pty.slave(), pty.slave());
  terminal.Present(Picture());
  const std::string shown = pty.ReadUntil("80 x 25");
  EXPECT_NE(shown.find("Das Fenster ist zu klein:"), std::string::npos);
  EXPECT_NE(shown.find("mindestens 80 x 25 Zeichen."), std::string::npos);
  EXPECT_EQ(shown.find("Datum"), std::string::npos);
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
    terminal.Present(Picture());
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

}  // namespace
}  // namespace zendrivo::console
