// Zendrivo: a full-screen digital clock for the text terminal.
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "clock/clock_loop.h"
#include "console/capabilities.h"
#include "console/clock_services.h"
#include "console/posix/keyboard.h"
#include "console/posix/signals.h"
#include "console/posix/system_time.h"
#include "console/posix/terminal.h"
#include "console/screen.h"

int main() {
  using namespace zendrivo;
  console::InstallSignalHandlers();
  try {
    console::Screen screen;
    console::SystemTimeSource time_source;
    console::ClockServices clock(time_source);
    console::Keyboard keyboard(STDIN_FILENO);
    console::Terminal terminal(STDIN_FILENO, STDOUT_FILENO,
                               console::DetectCapabilities(console::ProcessEnvironment()));
    clock::RunClock(screen, clock, keyboard, terminal);
    // A vanished terminal is no normal end, whichever side noticed it.
    if (keyboard.HungUp()) {
      terminal.Abandon();
      return 1;
    }
    terminal.Restore();
  } catch (const console::TerminalGone&) {
    // Nothing can be shown any more: leave quietly.
    return 1;
  } catch (const std::exception& error) {
    // The terminal has been restored on the way out of the block above.
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
