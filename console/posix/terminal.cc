#include "console/posix/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <string_view>

#include "console/posix/signals.h"
#include "console/posix/terminal_modes.h"

namespace zendrivo::console {

namespace {

constexpr std::string_view kResetColours = "\x1b[0m";
constexpr std::string_view kClearWindow = "\x1b[0m\x1b[2J";
// The kitty keyboard protocol: its query, answered by CSI ? flags u where
// it is supported, then a device attributes request, which every terminal
// answers; the push of flag 1, disambiguated escape codes, with a request
// whose answer marks where keys start to come in that encoding; the pop.
constexpr std::string_view kProtocolQuery = "\x1b[?u\x1b[c";
constexpr std::string_view kProtocolPush = "\x1b[>1u\x1b[c";
constexpr std::string_view kProtocolPop = "\x1b[<u";
// How long a reply still due at the end is waited for.
constexpr std::chrono::milliseconds kReplyWait{100};

// poll's timeout in whole milliseconds, rounded up: a wait never ends
// before the instant asked for by the kernel's own count.
int PollTimeout(std::chrono::nanoseconds span) {
  if (span.count() <= 0) return 0;
  const auto millis = std::chrono::ceil<std::chrono::milliseconds>(span).count();
  return millis > INT_MAX ? INT_MAX : static_cast<int>(millis);
}

}  // namespace

Terminal::Terminal(int in_fd, int out_fd, Capabilities capabilities)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      out_is_terminal_(isatty(out_fd) == 1),
      tty_fd_(isatty(in_fd) == 1 ? in_fd
              : out_is_terminal_ ? out_fd
                                 : -1),
      discard_input_(tty_fd_ >= 0 && tty_fd_ != in_fd),
      encoder_(capabilities) {
  termios settings{};
  if (tty_fd_ >= 0 && tcgetattr(tty_fd_, &settings) == 0) saved_settings_ = settings;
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
    const termios running = RunningSettings(*saved_settings_);
    tcsetattr(tty_fd_, TCSANOW, &running);
  }
  running_ = true;
  ArmFatalRestore();
  out_ = EnterScreenModesText();
  WriteAll(out_);
  PushProtocol();
}

void Terminal::WatchKeyboard(Keyboard& keyboard) {
  keyboard_ = &keyboard;
  protocol_query_due_ = MayQueryProtocol();
}

bool Terminal::MayQueryProtocol() const {
  if (keyboard_ == nullptr || !keyboard_->decodes() || !out_is_terminal_ || !saved_settings_) {
    return false;
  }
  struct stat in {};
  struct stat out {};
  return fstat(keyboard_->fd(), &in) == 0 && fstat(out_fd_, &out) == 0 && in.st_rdev == out.st_rdev;
}

void Terminal::PushProtocol() {
  if (keyboard_ == nullptr || protocol_pushed_ || !running_ || gone_ ||
      keyboard_->decoder().ProtocolSupported() != true) {
    return;
  }
  protocol_pushed_ = true;
  // The pop goes into the fatal-signal restore before the push is out.
  ArmFatalRestore();
  keyboard_->decoder().PushedProtocol();
  WriteAll(std::string(kProtocolPush));
}

std::string Terminal::RestoreText() const {
  std::string text;
  if (const std::optional<WindowPosition> exit = presentation_.Exit()) {
    // Under the picture, or under the notice, where the shell goes on.
    text += "\x1b[" + std::to_string(exit->row) + ";" + std::to_string(exit->column) + "H";
  }
  text += kResetColours;
  text += ResetScreenModesText();
  if (protocol_pushed_) text += kProtocolPop;
  return text;
}

void Terminal::ArmFatalRestore() {
  if (!running_) return;
  // Most frames leave the text as it was: copy it only when it changes.
  std::string text = RestoreText();
  if (text == armed_restore_) return;
  armed_restore_ = std::move(text);
  SetFatalRestore(out_fd_, armed_restore_, tty_fd_, saved_settings_ ? &*saved_settings_ : nullptr,
                  discard_input_);
}

void Terminal::Restore() {
  if (!running_) return;
  running_ = false;
  // Never waits long for an output that takes nothing: the settings below
  // still matter, and the program must end. A failure is told by Finish.
  if (!gone_) {
    if (const int error = WriteWhileTaken(out_fd_, RestoreText(), kRestorePatienceMs)) {
      if (!out_is_terminal_) failure_ = error;
      gone_ = true;
    }
  }
  if (protocol_pushed_) {
    protocol_pushed_ = false;
    keyboard_->decoder().PoppedProtocol();
  }
  // Before the settings go back: a reply read then would be echoed.
  if (keyboard_ != nullptr && !gone_) keyboard_->ReadAwayReplies(kReplyWait);
  if (saved_settings_) {
    if (discard_input_) tcflush(tty_fd_, TCIFLUSH);
    tcsetattr(tty_fd_, TCSANOW, &*saved_settings_);
  }
  SetFatalRestore(out_fd_, {}, tty_fd_, nullptr);
  armed_restore_.clear();
}

void Terminal::EndBySignal(int signal) {
  Restore();
  DieBySignal(signal);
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
  SetFatalRestore(out_fd_, {}, tty_fd_, nullptr);
  armed_restore_.clear();
}

void Terminal::UpdateWindowSize() {
  winsize size{};
  if (out_is_terminal_ && ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
      size.ws_col > 0) {
    presentation_.PlaceWindow({0, 0, size.ws_row, size.ws_col});
  } else {
    // A recording, or a terminal that does not know its size.
    presentation_.PlaceWindow({0, 0, kRows, kColumns});
  }
}

void Terminal::Present(const Screen& screen) {
  if (gone_) ThrowWriteFailure();
  presentation_.Present(screen.cells());
  DrawFrame();
}

void Terminal::Repaint() {
  presentation_.Repaint();
  DrawFrame();
}

void Terminal::DrawFrame() {
  if (gone_) return;
  // A terminal's window is all there is and never moves: no frame has an
  // old place to blank.
  const std::optional<Frame> frame = presentation_.NextFrame();
  if (!frame) return;
  out_.clear();
  if (protocol_query_due_) {
    // With the first frame, which paints over anything a terminal that
    // misreads the query might show.
    protocol_query_due_ = false;
    out_ += kProtocolQuery;
    keyboard_->decoder().QueriedProtocol();
  }
  if (frame->clear) {
    out_ += kClearWindow;
    encoder_.Forget();
  }
  for (const NoticeLine& line : frame->notice) {
    encoder_.MoveTo(line.start.row, line.start.column, out_);
    out_ += line.text;
    encoder_.Forget();
  }
  if (frame->next != nullptr) {
    encoder_.Encode(frame->previous, *frame->next, frame->placement, out_);
  }
  if (out_.empty()) return;
  Park(frame->exit);
  WriteAll(out_);
}

void Terminal::Park(const WindowPosition& exit) {
  encoder_.Park(exit.row, exit.column, out_);
  ArmFatalRestore();
}

void Terminal::Wait(std::chrono::nanoseconds timeout) {
  // The last pass's key poll may have heard the terminal say it has the
  // protocol.
  PushProtocol();
  // A signal that comes between the last look at the flags and this poll
  // has written to the wake pipe, so the poll returns at once: no signal
  // mask needs to be swapped in atomically with the wait.
  std::array<pollfd, 2> fds{
      pollfd{WakeFd(), POLLIN, 0},
      pollfd{keyboard_ != nullptr ? keyboard_->WaitDescriptor() : -1, POLLIN, 0}};
  // The kernel lets the timer of a poll run late by up to a thousandth of
  // its timeout (its slack for long waits of ordinary processes: a
  // millisecond on a wait of a second). Asking for that much less ends the
  // wait on time; a wait that still ends early is followed by a short one.
  if (poll(fds.data(), fds.size(), PollTimeout(timeout - timeout / 1001)) < 0) {
    // Interrupted: nothing is known of either descriptor.
    fds[0].revents = POLLIN;
    fds[1].revents = 0;
  } else if (keyboard_ != nullptr && fds[1].fd >= 0) {
    keyboard_->Saw(fds[1].revents);
  }
  if (fds[0].revents != 0) DrainWakeFd();

  PendingSignals pending = TakePendingSignals();
  if (pending.terminate != 0) EndBySignal(pending.terminate);
  if (pending.stop != 0) {
    Restore();
    StopBySignal(pending.stop);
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
  // A signal cuts a write short only while the output takes nothing, and
  // the restore text starts with ESC, which abandons a cut sequence.
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (const int signal = TerminationRequested(); signal != 0) EndBySignal(signal);
    if (StopRequested()) {
      // The rest of the frame is left unwritten: after the stop the
      // picture is drawn in full.
      presentation_.Cut();
      return;
    }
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
    if (!out_is_terminal_) failure_ = error;
    gone_ = true;
    break;
  }
  if (gone_) ThrowWriteFailure();
}

}  // namespace zendrivo::console
