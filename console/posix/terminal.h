// The terminal the clock runs on: the only place that sets terminal modes
// and writes to standard output.
//
// While the clock runs, input from a terminal is raw (no echo, no line
// editing, no signals from Ctrl-C, Ctrl-\ or Ctrl-Z, no flow control from
// Ctrl-S), the cursor is hidden and autowrap is off. Restore() undoes all of
// it, whichever way the program ends. No alternate screen is used: the last
// picture stays when the program has ended.
//
// The 80 x 25 picture is placed in the window as console/window_fit.h
// says: centred, fitted into 20 to 24 rows, or replaced by a notice in a
// window too small for it, until it grows. When standard output is not
// a terminal, the picture and its changes are written as control sequences,
// a recording that replays in any terminal, and no mode is set on it.
//
// Where the terminal supports the kitty keyboard protocol, Esc comes at once
// as CSI 27 u: the protocol's query goes out with the first picture, the
// protocol is pushed once the keyboard's decoder has seen the terminal say
// so, and popped on every way out (pushed again after a stop). A reply
// still due when the terminal is restored is waited for, briefly, and read
// away, so that none is left for the shell.
//
// A write that fails is never followed by another: on a terminal, which
// has then gone away, Present throws TerminalGone; on any other output,
// OutputFailed. A terminal whose input has shown it gone (the key source
// threw TerminalGone) is abandoned: neither written nor set again, since
// for a background job even setting it would stop the process.
#pragma once

#include <termios.h>

#include <chrono>
#include <optional>
#include <string>

#include "console/capabilities.h"
#include "console/display.h"
#include "console/frame_encoder.h"
#include "console/posix/keyboard.h"
#include "console/presentation.h"
#include "console/screen.h"
#include "console/terminal_errors.h"
#include "console/window_fit.h"

namespace zendrivo::console {

class Terminal final : public Display {
 public:
  // Takes over `in_fd` (the keyboard) and `out_fd` (the screen), which
  // shows what `capabilities` say. Signal handlers must be installed already.
  Terminal(int in_fd, int out_fd, Capabilities capabilities = {});
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The keyboard on this terminal: the input a wait watches, and whose
  // decoder hears the terminal's replies. Call before the first Present.
  void WatchKeyboard(Keyboard& keyboard);

  void Present(const Screen& screen) override;
  // Waits for input, a signal or the timeout. A terminating signal restores
  // the terminal and ends the process by that signal; a resize or a
  // continue after a stop repaints in full.
  void Wait(std::chrono::nanoseconds timeout) override;

  // Restores the terminal as it was before, the cursor at the exit
  // position: under the picture, at the start of its row 23, or under the
  // notice. Idempotent; never throws.
  void Restore();
  // The normal end: Restore(), then OutputFailed if its write failed.
  void Finish();
  // The terminal has gone away. When the input found it so, leaves it
  // without another byte or setting; when a write did, still puts the
  // keyboard's settings back, as the keyboard may be another terminal.
  // Idempotent.
  void Abandon();

 private:
  void EnterRunningModes();
  // Restores, then ends the process by `signal`.
  [[noreturn]] void EndBySignal(int signal);
  void UpdateWindowSize();
  void Repaint();
  // Brings the window up to date with the latest cells: the picture where
  // it fits, the notice where it does not.
  void DrawFrame();
  // Ends the frame in out_ as the exit leaves the screen, the cursor at
  // `exit`.
  void Park(const WindowPosition& exit);
  std::string RestoreText() const;
  // Prepares what a fatal signal writes: RestoreText() as things stand.
  void ArmFatalRestore();
  void WriteAll(const std::string& bytes);
  // Throws what the first failed write showed.
  [[noreturn]] void ThrowWriteFailure() const;
  // Whether the keyboard protocol's query may go out: input and output are
  // the same terminal, so that the replies come back to this keyboard.
  bool MayQueryProtocol() const;
  // Pushes the keyboard protocol where the terminal has said it has it.
  void PushProtocol();

  int in_fd_;
  int out_fd_;
  bool out_is_terminal_;
  int tty_fd_;          // the terminal whose settings the clock changes, or -1
  bool discard_input_;  // whether that terminal's input is not the clock's
  std::optional<termios> saved_settings_;
  bool running_ = false;
  bool gone_ = false;                   // no more writes: one failed, or the terminal is gone
  std::optional<int> failure_;  // the errno of a failed write to a non-terminal
  std::string armed_restore_;           // what a fatal signal restores; empty: nothing
  Keyboard* keyboard_ = nullptr;
  bool protocol_query_due_ = false;  // goes out with the next frame
  bool protocol_pushed_ = false;

  Presentation presentation_;
  FrameEncoder encoder_;
  std::string out_;
};

}  // namespace zendrivo::console
