// The POSIX platform: the terminal on standard input and output, signals
// as the process-level hooks.
#include "console/platform.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "console/capabilities.h"
#include "console/posix/foreground.h"
#include "console/posix/keyboard.h"
#include "console/posix/signals.h"
#include "console/posix/system_time.h"
#include "console/posix/terminal.h"

namespace zendrivo::console {

namespace {

class SystemRun final : public Run {
 public:
  explicit SystemRun(const Capabilities& capabilities)
      : keyboard_(STDIN_FILENO), terminal_(STDIN_FILENO, STDOUT_FILENO, capabilities) {
    terminal_.WatchKeyboard(keyboard_);
  }

  TimeSource& time_source() override { return time_source_; }
  KeySource& key_source() override { return keyboard_; }
  Display& display() override { return terminal_; }
  void Finish() override { terminal_.Finish(); }
  void Abandon() override { terminal_.Abandon(); }

 private:
  SystemTimeSource time_source_;
  Keyboard keyboard_;
  Terminal terminal_;  // after the keyboard, which it watches
};

class SystemPlatform final : public Platform {
 public:
  int Print(StandardStream stream, std::string_view text) override {
    std::FILE* const file = stream == StandardStream::kOutput ? stdout : stderr;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0) {
      return 0;
    }
    return errno != 0 ? errno : EIO;
  }

  // Installed once: a process has one set of handlers, and they stay for
  // its life.
  void InstallProcessHooks() override { InstallSignalHandlers(); }
  void RemoveProcessHooks() override {}

  Run& OpenRun() override {
    const Capabilities capabilities = DetectCapabilities(ProcessEnvironment());
    // Such a terminal would show the picture as a scroll of text; written
    // anywhere else, it is a recording that another terminal replays.
    if (!capabilities.cursor_addressing && isatty(STDOUT_FILENO) == 1) {
      throw TerminalUnsuitable("this terminal (TERM=dumb) cannot place the cursor");
    }
    // A shell on such a terminal would read the keys and write over the
    // picture, and nothing would tell the clock when the shell has it. A
    // clock whose parent waits for it (su -c, setsid -w) would be safe,
    // but nothing portable tells the two apart.
    for (const auto& [fd, stream] :
         {std::pair{STDIN_FILENO, "standard input"}, std::pair{STDOUT_FILENO, "standard output"}}) {
      if (IsUncontrolledTerminal(fd)) {
        throw TerminalUnsuitable(std::string(stream) +
                                 " is not this process's controlling terminal (as under setsid "
                                 "or su -c): no job control keeps a shell there off the clock");
      }
    }
    // Started in the background, the clock leaves the terminal alone until
    // the shell gives it the terminal; nothing is taken yet, so an end asked
    // for meanwhile has nothing to give back.
    if (const int signal = AwaitForeground(STDIN_FILENO, STDOUT_FILENO); signal != 0) {
      throw CloseRequested(signal);
    }
    return run_.emplace(capabilities);
  }
  void CloseRun() override { run_.reset(); }

  int EndAsReaderGone() override { DieBySignal(SIGPIPE); }
  int EndAsRequested(const CloseRequested& request) override {
    if (request.signal() != 0) DieBySignal(request.signal());
    return 1;
  }
  // A session's leader is sent SIGHUP as its terminal hangs up, but may see
  // the hang-up on the terminal first: it ends by the signal all the same.
  int EndAsTerminalGone() override {
    const bool hangup_due = getsid(0) == getpid();
    if (const int signal = AwaitEndingSignal(hangup_due ? kHangupSignalPatienceMs : 0)) {
      DieBySignal(signal);
    }
    return 1;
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
