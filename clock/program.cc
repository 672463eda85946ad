#include "clock/program.h"

#include <cerrno>
#include <exception>
#include <string>

#include "clock/clock_loop.h"
#include "clock/command_line.h"
#include "console/clock_services.h"
#include "console/screen.h"

namespace zendrivo::clock {

namespace {

using console::StandardStream;

// Tells what went wrong on standard error; the exit status that goes with it.
int Failure(console::Platform& platform, std::string_view message) {
  platform.Print(StandardStream::kError, "zendrivo: " + std::string(message) + "\n");
  return 1;
}

// Any other failure: a refused call in the console service's own words,
// the rest (a terminal that cannot show the clock, a clock that cannot be
// read, a resource that ran out) after the program's name.
int FailureOf(console::Platform& platform, const std::exception& error) {
  if (dynamic_cast<const console::RefusedCall*>(&error) != nullptr) {
    platform.Print(StandardStream::kError, std::string(error.what()) + "\n");
    return 1;
  }
  return Failure(platform, error.what());
}

// A reader that has gone ends the program quietly, as it ends any filter;
// any other failed write is told.
int OutputFailure(console::Platform& platform, const console::OutputFailed& failure) {
  if (failure.error() == EPIPE) return platform.EndAsReaderGone();
  return Failure(platform, failure.what());
}

void RunClockOn(console::Run& run, const Command& command) {
  console::Screen screen;
  console::ClockServices clock(run.time_source());
  try {
    RunClock(screen, clock, run.key_source(), run.display(), command.fill);
  } catch (const console::TerminalGone&) {
    // Whichever side noticed it, nothing more goes to the terminal.
    run.Abandon();
    throw;
  }
  run.Finish();
}

// Closes the platform's open run when it goes out of scope.
class OpenedRun {
 public:
  explicit OpenedRun(console::Platform& platform) : platform_(platform), run_(platform.OpenRun()) {}
  ~OpenedRun() { platform_.CloseRun(); }
  OpenedRun(const OpenedRun&) = delete;
  OpenedRun& operator=(const OpenedRun&) = delete;
  console::Run& run() { return run_; }

 private:
  console::Platform& platform_;
  console::Run& run_;
};

// The clock from opening the terminal to its end. The run, and with it the
// terminal, is given back before any handler below tells anything.
int RunClockOnTerminal(console::Platform& platform, const Command& command) {
  try {
    OpenedRun open(platform);
    RunClockOn(open.run(), command);
    return 0;
  } catch (const console::TerminalGone&) {
    // Nothing can be shown any more: leave quietly.
    return platform.EndAsTerminalGone();
  } catch (const console::CloseRequested& request) {
    return platform.EndAsRequested(request);
  } catch (const console::OutputFailed& failure) {
    return OutputFailure(platform, failure);
  } catch (const std::exception& error) {
    return FailureOf(platform, error);
  }
}

int RunCommand(console::Platform& platform, const std::vector<std::string_view>& arguments) {
  const Command command = ParseCommandLine(arguments);
  switch (command.action) {
    case CommandAction::kPrintOutput:
      if (const int error = platform.Print(StandardStream::kOutput, command.text)) {
        return OutputFailure(platform, console::OutputFailed(error));
      }
      return command.status;
    case CommandAction::kPrintError:
      platform.Print(StandardStream::kError, command.text);
      return command.status;
    case CommandAction::kRun: break;
  }
  try {
    platform.InstallProcessHooks();
  } catch (const std::exception& error) {
    // Too few descriptors for the signals' pipe, among others: nothing of
    // the terminal has been touched yet.
    platform.RemoveProcessHooks();
    return FailureOf(platform, error);
  }
  const int status = RunClockOnTerminal(platform, command);
  platform.RemoveProcessHooks();
  return status;
}

}  // namespace

int RunProgram(console::Platform& platform, const std::vector<std::string_view>& arguments) {
  try {
    return RunCommand(platform, arguments);
  } catch (const std::exception& error) {
    // Whatever failed before or after a run (memory for the command line,
    // among others) is told too, never left to abort the process.
    return FailureOf(platform, error);
  }
}

}  // namespace zendrivo::clock
