#include "console/terminal.h"

#include <gtest/gtest.h>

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

TEST(TerminalTest, StartingInASmallWindowShowsTheNotice) {
  Pty pty(20, 70);
  Terminal terminal(pty.slave(), pty.slave());
  terminal.Present(Picture());
  const std::string shown = pty.ReadUntil("80 x 25");
  EXPECT_NE(shown.find("Das Fenster ist zu klein:"), std::string::npos);
  EXPECT_NE(shown.find("mindestens 80 x 25 Zeichen."), std::string::npos);
  EXPECT_EQ(shown.find("Datum"), std::string::npos);
}

}  // namespace
}  // namespace zendrivo::console
