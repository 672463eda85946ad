// The Windows console platform: the console of standard input and output,
// the console's control events as the process-level hooks.
#include "console/platform.h"

#include <windows.h>

#include <cerrno>
#include <optional>
#include <string>

#include "console/capabilities.h"
#include "console/windows/console_window.h"
#include "console/windows/control_events.h"
#include "console/windows/keyboard.h"
#include "console/windows/system_time.h"

namespace zendrivo::console {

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

// The console's keyboard when standard input is not it, or null: keys
// typed there while the clock reads its redirected input are no keys of
// the clock's, and would run as commands once it has ended.
HANDLE UnreadConsoleInput(HANDLE input) {
  DWORD mode = 0;
  if (input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode)) {
    return nullptr;
  }
  HANDLE console =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  return console == INVALID_HANDLE_VALUE ? nullptr : console;
}

// The errno that tells why a write failed.
int WriteError() {
  switch (GetLastError()) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    default: return EIO;
  }
}

class SystemRun final : public Run {
 public:
  SystemRun()
      : input_(GetStdHandle(STD_INPUT_HANDLE)),
        keyboard_(input_),
        // NO_COLOR is all of the environment that tells what the console
        // can show: it has colours, and no TERM.
        window_(input_, ConsoleOutput(), keyboard_.ReadyHandle(),
                ProcessEnvironment().no_color.empty()),
        unread_input_(UnreadConsoleInput(input_)) {}
  // Whichever way the run ends, the console has been restored by now.
  ~SystemRun() override {
    window_.Finish();
    if (unread_input_ == nullptr) return;
    FlushConsoleInputBuffer(unread_input_);
    CloseHandle(unread_input_);
  }
  SystemRun(const SystemRun&) = delete;
  SystemRun& operator=(const SystemRun&) = delete;

  TimeSource& time_source() override { return time_source_; }
  KeySource& key_source() override { return keyboard_; }
  Display& display() override { return window_; }
  void Finish() override { window_.Finish(); }
  // Whatever the console still takes is put back; what it refuses fails
  // quietly.
  void Abandon() override { window_.Abandon(); }

 private:
  SystemTimeSource time_source_;
  HANDLE input_;
  Keyboard keyboard_;
  ConsoleWindow window_;  // after the keyboard, whose input it waits for
  HANDLE unread_input_;
};

class SystemPlatform final : public Platform {
 public:
  // As characters on a console, which would show UTF-8 bytes in its own
  // code page, and as UTF-8 anywhere else.
  int Print(StandardStream stream, std::string_view text) override {
    HANDLE handle =
        GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return 0;
    const std::string line(text);
    DWORD mode = 0;
    DWORD done = 0;
    if (GetConsoleMode(handle, &mode)) {
      const int length =
          MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
      std::wstring wide(static_cast<std::size_t>(length), L'\0');
      MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), wide.data(),
                          length);
      return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr)
                 ? 0
                 : WriteError();
    }
    return WriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &done, nullptr)
               ? 0
               : WriteError();
  }

  void InstallProcessHooks() override { InstallControlHandler(); }
  void RemoveProcessHooks() override { RemoveControlHandler(); }

  Run& OpenRun() override { return run_.emplace(); }
  void CloseRun() override { run_.reset(); }

  // No signal tells it: the program ends as quietly as by one.
  int EndAsReaderGone() override { return 1; }
  int EndAsTerminalGone() override { return 1; }
  int EndAsRequested(const CloseRequested&) override {
    // The console has been restored: the control handler lets the system
    // end the process now.
    AnswerEndRequest();
    return kEndedByControlEvent;
  }

 private:
  std::optional<SystemRun> run_;
};

}  // namespace

Platform& ThisPlatform() {
  static SystemPlatform platform;
  return platform;
}

}  // namespace zendrivo::console
