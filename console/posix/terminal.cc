#include "console/posix/terminal.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <string_view>
#include <utility>

#include "console/frame_bytes.h"
#include "console/screen.h"
#include "console/posix/descriptor_wait.h"
#include "console/posix/foreground.h"
#include "console/posix/signals.h"
#include "console/posix/terminal_modes.h"

namespace zendrivo::console {

namespace {

// poll's timeout in whole milliseconds, rounded up: a wait never ends
// before the instant asked for by the kernel's own count.
int PollTimeout(std::chrono::nanoseconds span) {
  if (span.count() <= 0) return 0;
  const auto millis = std::chrono::ceil<std::chrono::milliseconds>(span).count();
  return millis > INT_MAX ? INT_MAX : static_cast<int>(millis);
}

Millis Now() { return DecisionMillis(MonotonicNow()); }

}  // namespace

Terminal::Terminal(int in_fd, int out_fd, Capabilities capabilities)
    : out_fd_(out_fd),
      out_is_terminal_(isatty(out_fd) == 1),
      output_(out_fd),
      tty_fd_(isatty(in_fd) == 1 ? in_fd
              : out_is_terminal_ ? out_fd
                                 : -1),
      block_elements_(capabilities.utf8),
      encoder_(capabilities) {
  termios settings{};
  if (tty_fd_ >= 0 && tcgetattr(tty_fd_, &settings) == 0) saved_settings_ = settings;
  UpdateWindowSize();
  try {
    Carry(model_.Start(saved_settings_.has_value(), !out_is_terminal_));
  } catch (...) {
    // No destructor runs for a constructor that throws: put the keyboard
    // back here.
    Restore();
    throw;
  }
}

Terminal::~Terminal() { Restore(); }

void Terminal::WatchKeyboard(Keyboard& keyboard) {
  keyboard_ = &keyboard;
  keyboard.ReportRepliesTo(&model_);
  if (MayQueryProtocol()) Carry(model_.RepliesComeBack());
}

WindowShape Terminal::Window() const {
  const WindowGeometry& window = presentation_.window();
  return WindowShape{window.rows, window.columns, block_elements_};
}

bool Terminal::MayQueryProtocol() const {
  if (keyboard_ == nullptr || !keyboard_->decodes() || !out_is_terminal_ || !saved_settings_) {
    return false;
  }
  struct stat in {};
  struct stat out {};
  return fstat(keyboard_->fd(), &in) == 0 && fstat(out_fd_, &out) == 0 && in.st_rdev == out.st_rdev;
}

void Terminal::Carry(Actions actions) {
  bool frame_failed = false;
  for (;;) {
    if (actions.take_settings) {
      const termios running = RunningSettings(*saved_settings_);
      tcsetattr(tty_fd_, TCSANOW, &running);
    }
    if (actions.arm) {
      SetFatalRestore(out_fd_, *actions.arm, tty_fd_, saved_settings_ ? &*saved_settings_ : nullptr,
                      saved_settings_.has_value());
    }
    // Before the write, which may hold a request.
    SetFatalRepliesOwed(model_.RepliesOwed(Now()));
    if (actions.redraw_in_full) presentation_.Cut();
    std::optional<Actions> next;
    if (actions.drop_unread_output) {
      // A terminal's output queue holds what the terminal has not read yet.
      next = tcflush(out_fd_, TCOFLUSH) == 0 ? model_.Dropped(Now()) : model_.DropRefused(Now());
    } else if (!actions.write.empty()) {
      const TerminalOutput::Written written = actions.write_until
                                                  ? WriteBack(actions.write, *actions.write_until)
                                                  : output_.WriteNow(actions.write);
      if (written.error != 0) {
        // A terminal that refuses a write has gone away; any other output
        // has failed, for a reason worth telling. A hand-back's failure is
        // told by Finish.
        if (!out_is_terminal_) failure_ = written.error;
        frame_failed = !actions.write_until;
        next = model_.WriteFailed(written.count, Now());
      } else {
        next = model_.Wrote(written.count, Now());
      }
    } else if (actions.read_away_replies_until) {
      if (keyboard_ != nullptr) {
        // A signal cuts it short: a stop, or an ending other than the one
        // under way, which is taken already.
        keyboard_->ReadAwayReplies(*actions.read_away_replies_until, [this] {
          const int terminate = TerminationRequested();
          return StopRequested() || (terminate != 0 && terminate != ending_by_);
        });
      }
      next = model_.RepliesReadAway(Now());
    }
    if (actions.discard_input) {
      tcflush(tty_fd_, TCIFLUSH);
      // What a wait saw waiting there is gone: a read would block.
      if (keyboard_ != nullptr) keyboard_->Discarded();
    }
    if (actions.give_back_settings) tcsetattr(tty_fd_, TCSANOW, &*saved_settings_);
    if (actions.disarm) SetFatalRestore(out_fd_, {}, tty_fd_, nullptr);
    if (!next) break;
    actions = std::move(*next);
  }
  if (frame_failed) ThrowWriteFailure();
}

void Terminal::Restore() { Carry(model_.End(Now())); }

void Terminal::EndBySignal(int signal) {
  // Taken: the restore's wait for replies gives up only for a signal that
  // comes during it.
  TakePendingSignals();
  ending_by_ = signal;
  Restore();
  throw CloseRequested(signal);
}

void Terminal::Finish() {
  Restore();
  if (failure_) throw OutputFailed(*failure_);
}

void Terminal::Abandon() { Carry(model_.Abandon(Now())); }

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

void Terminal::Present(const Grid& grid) {
  if (model_.output_closed()) ThrowWriteFailure();
  presentation_.Present(grid);
  DrawFrame();
}

void Terminal::Refresh() { presentation_.Refresh(); }

void Terminal::Repaint() {
  presentation_.Repaint();
  DrawFrame();
}

void Terminal::DrawFrame() {
  // The presentation keeps the latest cells until the output has room.
  if (!model_.MayTakeFrame(Now())) return;
  // A terminal's window is all there is and never moves: no frame has an
  // old place to blank.
  const Mending mending = model_.FrameMending();
  const std::optional<Frame> frame = presentation_.NextFrame(mending);
  if (!frame) return;
  out_.clear();
  AppendFrameBytes(*frame, encoder_, out_);
  if (out_.empty()) return;
  WriteFrame(frame->exit, mending);
}

void Terminal::WriteFrame(const WindowPosition& exit, Mending mending) {
  // Between frames the screen is as the exit leaves it.
  encoder_.Park(exit.row, exit.column, out_);
  Carry(model_.FrameReady(std::move(out_), exit, mending));
  out_.clear();
}

void Terminal::Wait(std::chrono::nanoseconds timeout) {
  // The last pass's key poll may have heard the terminal ask for the
  // protocol's push, or answer that it has read the last frame.
  Carry(model_.Waiting(Now()));
  DrawFrame();
  // A frame held for an answer is taken when the answer is given up (one
  // past its window still holds it while the output is full: the wait
  // for room ends that).
  if (const auto held = model_.FrameHeldUntil(); held && *held > Now()) {
    timeout = std::min(timeout, std::chrono::nanoseconds(*held - Now()));
  }
  // A signal that comes between the last look at the flags and this wait
  // has written to the wake pipe, so the wait returns at once: no signal
  // mask needs to be swapped in atomically with it. The terminal, when it
  // is not the keyboard, is watched for its hang-up alone: a clock that
  // writes nothing must still notice that it has gone.
  const int keyboard_fd = keyboard_ != nullptr ? keyboard_->WaitDescriptor() : -1;
  const bool watch_hangup = tty_fd_ >= 0 && (keyboard_ == nullptr || tty_fd_ != keyboard_->fd());
  // The output is watched while bytes wait for room in it.
  std::array<pollfd, 4> fds{pollfd{WakeFd(), POLLIN, 0}, pollfd{keyboard_fd, POLLIN, 0},
                            pollfd{watch_hangup ? tty_fd_ : -1, 0, 0},
                            pollfd{model_.unsent() ? output_.fd() : -1, POLLOUT, 0}};
  // The kernel lets the timer of a poll run late by up to a thousandth of
  // its timeout (its slack for long waits of ordinary processes: a
  // millisecond on a wait of a second). Asking for that much less ends the
  // wait on time; a wait that still ends early is followed by a short one.
  if (WaitOnDescriptors(fds.data(), fds.size(), PollTimeout(timeout - timeout / 1001)) < 0) {
    // Interrupted: nothing is known of the descriptors.
    fds[0].revents = POLLIN;
    fds[1].revents = 0;
    fds[2].revents = 0;
    fds[3].revents = 0;
  } else if (keyboard_ != nullptr && fds[1].fd >= 0) {
    keyboard_->Saw(fds[1].revents);
  }
  if (fds[0].revents != 0) DrainWakeFd();

  PendingSignals pending = TakePendingSignals();
  if (pending.terminate != 0) EndBySignal(pending.terminate);
  if (fds[2].revents & (POLLHUP | POLLERR)) {
    // Hung up: nothing more can be written to it or set on it.
    Abandon();
    throw TerminalGone();
  }
  bool continued = pending.continued;
  // A stop that comes right after the continue stops the clock again at
  // once; an ending that comes meanwhile finds the terminal handed back.
  while (pending.stop != 0) {
    Carry(model_.Stop(Now()));
    StopBySignal(pending.stop);
    pending = TakePendingSignals();
    if (pending.terminate != 0) EndBySignal(pending.terminate);
    continued = true;
  }
  if (continued) {
    // Continued in the background (bg), the clock leaves the terminal to
    // the shell until it is the foreground job again; ended meanwhile, it
    // leaves it alone.
    if (const int signal = AwaitForeground(tty_fd_, out_fd_); signal != 0) {
      Abandon();
      throw CloseRequested(signal);
    }
    // Back from a stop: the shell has had the terminal and may have drawn
    // over it.
    Carry(model_.Continue(Now()));
    UpdateWindowSize();
    Repaint();
    return;
  }
  // A recording is of a window of 80 x 25 whatever the terminal's size.
  if (pending.resize && out_is_terminal_) {
    UpdateWindowSize();
    presentation_.Repaint();
  }
  // A failed output fails the write, which tells why.
  if (fds[3].revents != 0) Carry(model_.OutputRoom(Now()));
  // What was presented while the output had no room goes out now.
  DrawFrame();
}

[[noreturn]] void Terminal::ThrowWriteFailure() const {
  if (failure_) throw OutputFailed(*failure_);
  throw TerminalGone();
}

TerminalOutput::Written Terminal::WriteBack(const std::string& bytes, Millis until) {
  // Never waits beyond the hand-back's budget for an output that takes
  // nothing: the settings still matter, and the shell is waiting.
  const auto patience = std::clamp<Millis::rep>((until - Now()).count(), 0, INT_MAX);
  return output_.WriteWithin(bytes, static_cast<int>(patience));
}

}  // namespace zendrivo::console
