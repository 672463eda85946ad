// Zendrivo on the Windows console.
#include <windows.h>

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "clock/clock_loop.h"
#include "clock/command_line.h"
#include "console/clock_services.h"
#include "console/screen.h"
#include "console/windows/console_keyboard.h"
#include "console/windows/console_window.h"
#include "console/windows/control_events.h"
#include "console/windows/system_time.h"

namespace {

// The console's own screen buffer: standard output, or the console's
// screen when standard output is redirected. Null without a console.
HANDLE ConsoleOutput() {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (output != nullptr && output != INVALID_HANDLE_VALUE && GetConsoleMode(output, &mode)) {
    return output;
  }
  output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
  return output == INVALID_HANDLE_VALUE ? nullptr : output;
}

// Text on a standard handle: as characters on a console, which would show
// UTF-8 bytes in its own code page, and as UTF-8 anywhere else.
void Print(DWORD which, std::string_view text) {
  HANDLE error = GetStdHandle(which);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  const std::string line(text);
  DWORD mode = 0;
  DWORD done = 0;
  if (GetConsoleMode(error, &mode)) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), wide.data(),
                        length);
    WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
    return;
  }
  WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &done, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zendrivo;
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const clock::Command command = clock::ParseCommandLine(arguments);
  switch (command.action) {
    case clock::CommandAction::kPrintOutput:
      Print(STD_OUTPUT_HANDLE, command.text);
      return command.status;
    case clock::CommandAction::kPrintError:
      Print(STD_ERROR_HANDLE, command.text);
      return command.status;
    case clock::CommandAction::kRun: break;
  }
  console::InstallControlHandler();
  int status = 0;
  try {
    console::Screen screen;
    console::WindowsTimeSource time_source;
    console::ClockServices clock(time_source);
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    console::ConsoleKeyboard keyboard(input);
    console::ConsoleWindow window(input, ConsoleOutput(), keyboard.ReadyHandle());
    clock::RunClock(screen, clock, keyboard, window);
    // A console that has gone away is no normal end.
    if (keyboard.Failed()) status = 1;
    window.Finish();
  } catch (const console::ConsoleClosed&) {
    // Restored on the way out of the block above.
    console::AnswerEndRequest();
    status = console::kEndedByControlEvent;
  } catch (const console::ConsoleGone&) {
    // Nothing can be shown any more: leave quietly.
    status = 1;
  } catch (const std::exception& error) {
    // The console has been restored on the way out of the block above.
    Print(STD_ERROR_HANDLE, std::string(error.what()) + "\n");
    status = 1;
  }
  console::RemoveControlHandler();
  return status;
}
