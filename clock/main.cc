// Zendrivo: a full-screen digital clock for the text terminal.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "clock/clock_loop.h"
#include "clock/command_line.h"
#include "console/capabilities.h"
#include "console/clock_services.h"
#include "console/posix/keyboard.h"
#include "console/posix/signals.h"
#include "console/posix/system_time.h"
#include "console/posix/terminal.h"
#include "console/screen.h"
#include "console/terminal_errors.h"

namespace {

using namespace zendrivo;

// Writes `text` to `stream` and flushes it; false with errno set when that
// fails.
bool Print(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

// Tells what went wrong on standard error; the exit status that goes with it.
int Failure(std::string_view message) {
  Print(stderr, "zendrivo: " + std::string(message) + "\n");
  return 1;
}

// A reader that has gone ends the program quietly, by SIGPIPE, as it ends
// any filter; any other failed write is told.
int OutputFailure(const console::OutputFailed& failure) {
  if (failure.error() == EPIPE) console::DieBySignal(SIGPIPE);
  return Failure(failure.what());
}

int RunClockOnTerminal(const console::Capabilities& capabilities) {
  console::InstallSignalHandlers();
  console::Screen screen;
  console::SystemTimeSource time_source;
  console::ClockServices clock(time_source);
  console::Keyboard keyboard(STDIN_FILENO);
  console::Terminal terminal(STDIN_FILENO, STDOUT_FILENO, capabilities);
  terminal.WatchKeyboard(keyboard);
  try {
    clock::RunClock(screen, clock, keyboard, terminal);
  } catch (const console::TerminalGone&) {
    // Whichever side noticed it, nothing more goes to the terminal.
    terminal.Abandon();
    throw;
  }
  terminal.Finish();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const clock::Command command = clock::ParseCommandLine(arguments);
  switch (command.action) {
    case clock::CommandAction::kPrintOutput:
      if (!Print(stdout, command.text)) return OutputFailure(console::OutputFailed(errno));
      return command.status;
    case clock::CommandAction::kPrintError: Print(stderr, command.text); return command.status;
    case clock::CommandAction::kRun: break;
  }

  const console::Capabilities capabilities =
      console::DetectCapabilities(console::ProcessEnvironment());
  if (!capabilities.cursor_addressing && isatty(STDOUT_FILENO) == 1) {
    return Failure("this terminal (TERM=dumb) cannot place the cursor");
  }
  try {
    return RunClockOnTerminal(capabilities);
  } catch (const console::TerminalGone&) {
    // Nothing can be shown any more: leave quietly.
    return 1;
  } catch (const console::OutputFailed& failure) {
    // The terminal, if any, has been restored on the way out.
    return OutputFailure(failure);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
