#include "console/posix/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "console/posix/signals.h"

namespace zendrivo::console {

namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kAutowrapOff = "\x1b[?7l";
constexpr std::string_view kAutowrapOn = "\x1b[?7h";
constexpr std::string_view kResetColours = "\x1b[0m";
constexpr std::string_view kClearWindow = "\x1b[0m\x1b[2J";

timespec ToTimespec(std::chrono::nanoseconds span) {
  if (span.count() < 0) span = std::chrono::nanoseconds(0);
  timespec result{};
  result.tv_sec = static_cast<time_t>(span.count() / 1'000'000'000);
  result.tv_nsec = static_cast<long>(span.count() % 1'000'000'000);
  return result;
}

}  // namespace

Terminal::Terminal(int in_fd, int out_fd, Capabilities capabilities)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      out_is_terminal_(isatty(out_fd) == 1),
      encoder_(capabilities) {
  termios settings{};
  if (isatty(in_fd_) == 1 && tcgetattr(in_fd_, &settings) == 0) saved_settings_ = settings;
  UpdateWindowSize();
  try {
    EnterRunningModes();
  } catch (...) {
    // No destructor runs for a constructor that throws: put the keyboard
    // back here.
    Restore();
    throw;
  }
}

Terminal::~Terminal() { Restore(); }

void Terminal::EnterRunningModes() {
  if (saved_settings_) {
    termios raw = *saved_settings_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP);
    raw.c_iflag |= IGNBRK;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(in_fd_, TCSANOW, &raw);
  }
  running_ = true;
  ArmFatalRestore();
  out_.assign(kHideCursor);
  out_ += kAutowrapOff;
  WriteAll(out_);
}

std::string Terminal::RestoreText() const {
  std::string text;
  if (showing_ != Showing::kNothing) {
    // Under the picture, or under the notice, where the shell goes on.
    const WindowPosition exit = ExitPosition(fit_);
    text += "\x1b[" + std::to_string(exit.row) + ";" + std::to_string(exit.column) + "H";
  }
  text += kResetColours;
  text += kAutowrapOn;
  text += kShowCursor;
  return text;
}

void Terminal::ArmFatalRestore() {
  if (!running_) return;
  SetFatalRestore(out_fd_, RestoreText(), in_fd_, saved_settings_ ? &*saved_settings_ : nullptr);
}

void Terminal::Restore() {
  if (!running_) return;
  running_ = false;
  if (!gone_) {
    try {
      WriteAll(RestoreText());
    } catch (const std::runtime_error&) {
      // Nothing more can be shown; the settings below still matter. A
      // failure is told by Finish.
    }
  }
  if (saved_settings_) tcsetattr(in_fd_, TCSANOW, &*saved_settings_);
  SetFatalRestore(out_fd_, {}, in_fd_, nullptr);
}

void Terminal::Finish() {
  Restore();
  if (failure_) throw OutputFailed(*failure_);
}

void Terminal::Abandon() {
  if (gone_) {
    // A write found it gone: Restore writes nothing more.
    Restore();
    return;
  }
  running_ = false;
  gone_ = true;
  SetFatalRestore(out_fd_, {}, in_fd_, nullptr);
}

void Terminal::UpdateWindowSize() {
  winsize size{};
  if (out_is_terminal_ && ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
      size.ws_col > 0) {
    fit_ = FitWindow(size.ws_row, size.ws_col);
  } else {
    // A recording, or a terminal that does not know its size.
    fit_ = FitWindow(kRows, kColumns);
  }
}

void Terminal::Present(const Screen& screen) {
  if (gone_) ThrowWriteFailure();
  latest_ = screen.cells();
  DrawFrame();
}

void Terminal::Repaint() {
  showing_ = Showing::kNothing;
  DrawFrame();
}

void Terminal::DrawFrame() {
  if (gone_ || !latest_) return;
  out_.clear();
  if (fit_.notice) {
    if (showing_ == Showing::kNotice) return;
    out_ += kClearWindow;
    encoder_.Forget();
    for (const NoticeLine& line : NoticeLayout(fit_)) {
      encoder_.MoveTo(line.start.row, line.start.column, out_);
      out_ += line.text;
      encoder_.Forget();
    }
    showing_ = Showing::kNotice;
    ArmFatalRestore();
    WriteAll(out_);
    return;
  }
  if (showing_ != Showing::kPicture) {
    out_ += kClearWindow;
    encoder_.Forget();
  }
  encoder_.Encode(showing_ == Showing::kPicture ? &shown_ : nullptr, *latest_, fit_.placement,
                  out_);
  shown_ = *latest_;
  showing_ = Showing::kPicture;
  ArmFatalRestore();
  if (!out_.empty()) WriteAll(out_);
}

void Terminal::Wait(std::chrono::nanoseconds timeout) {
  std::array<pollfd, 2> fds{pollfd{WakeFd(), POLLIN, 0}, pollfd{in_fd_, POLLIN, 0}};
  // The kernel lets the timer of a poll run late by up to a thousandth of
  // its timeout (its slack for long waits of ordinary processes: a
  // millisecond on a wait of a second). Asking for that much less ends the
  // wait on time; a wait that still ends early is followed by a short one.
  const timespec span = ToTimespec(timeout - timeout / 1001);
  ppoll(fds.data(), fds.size(), &span, nullptr);

  PendingSignals pending = TakePendingSignals();
  if (pending.terminate != 0) {
    Restore();
    DieBySignal(pending.terminate);
  }
  if (pending.stop) {
    Restore();
    StopBySignal();
    // The continue that ended the stop is answered below, once; anything
    // else that came meanwhile is answered now.
    const PendingSignals meanwhile = TakePendingSignals();
    if (meanwhile.terminate != 0) DieBySignal(meanwhile.terminate);
    pending.continued = true;
  }
  if (pending.continued) {
    // Back from a stop: the shell has had the terminal and may have drawn
    // over it.
    EnterRunningModes();
    UpdateWindowSize();
    Repaint();
    return;
  }
  // A recording is of a window of 80 x 25 whatever the terminal's size.
  if (pending.resize && out_is_terminal_) {
    UpdateWindowSize();
    Repaint();
  }
}

[[noreturn]] void Terminal::ThrowWriteFailure() const {
  if (failure_) throw OutputFailed(*failure_);
  throw TerminalGone();
}

void Terminal::WriteAll(const std::string& bytes) {
  if (gone_) ThrowWriteFailure();
  // No signal cuts an escape sequence in half: handlers only record the
  // ending signals, which Wait answers between writes, and a fatal signal's
  // restore text starts with ESC, which abandons a cut sequence.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(out_fd_, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd entry{out_fd_, POLLOUT, 0};
      if (poll(&entry, 1, 1000) >= 0 && !(entry.revents & (POLLERR | POLLHUP | POLLNVAL))) {
        continue;
      }
    }
    // A terminal that refuses a write has gone away; any other output has
    // failed, for a reason worth telling.
    const int error = written < 0 ? errno : EIO;
    if (!out_is_terminal_) failure_ = std::strerror(error);
    gone_ = true;
    break;
  }
  if (gone_) ThrowWriteFailure();
}

}  // namespace zendrivo::console
