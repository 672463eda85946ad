// The terminal the clock runs on: the only place that sets terminal modes
// and writes to standard output.
//
// While the clock runs, input from a terminal is raw (no echo, no line
// editing, no signals from Ctrl-C, Ctrl-\ or Ctrl-Z, no flow control from
// Ctrl-S), the cursor is hidden and autowrap is off. Restore() undoes all of
// it, whichever way the program ends. No alternate screen is used: the last
// picture stays when the program has ended.
//
// The window shows the grid the clock draws for its size, whatever its
// form. When standard output is not a terminal, the clock and its changes
// are written as control sequences for a window of 80 x 25, a recording
// that replays in any terminal, and no mode is set on it.
//
// What the terminal has been given and still owes is kept by the run model
// (console/run_model.h); the Terminal carries out its actions and tells it
// what each write took. So where the terminal supports the kitty keyboard
// protocol (Esc comes at once as CSI 27 u), the query goes out with the
// first picture, the push once the keyboard has reported the terminal's
// replies to the model, and the pop on every way out, exactly as often as
// a push reached the terminal. A reply still due when the terminal is
// handed back is waited for until its window closes (a second after its
// request at most) or the hand-back's budget runs out, and read away, so
// that none is left for the shell; what was typed and not read is
// discarded on every way out.
//
// A write that fails is never followed by another: on a terminal, which
// has then gone away, Present throws TerminalGone; on any other output,
// OutputFailed. A terminal that has gone (the key source threw
// TerminalGone, or a wait saw the terminal hung up) is abandoned: neither
// written nor set again, since for a background job even setting it would
// stop the process.
#pragma once

#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "console/capabilities.h"
#include "console/display.h"
#include "console/frame_encoder.h"
#include "console/posix/keyboard.h"
#include "console/posix/terminal_output.h"
#include "console/presentation.h"
#include "console/run_model.h"
#include "console/terminal_errors.h"

namespace zendrivo::console {

class Terminal final : public Display {
 public:
  // Takes over `in_fd` (the keyboard) and `out_fd` (the screen), which
  // shows what `capabilities` say. Signal handlers must be installed already.
  Terminal(int in_fd, int out_fd, Capabilities capabilities = {});
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The keyboard on this terminal: the input a wait watches, and which
  // reports the terminal's replies to the run model. Call before the first
  // Present.
  void WatchKeyboard(Keyboard& keyboard);

  WindowShape Window() const override;
  void Present(const Grid& grid) override;
  void Refresh() override;
  // Waits for input, a signal or the timeout. A terminating signal restores
  // the terminal and throws CloseRequested with that signal (Present does
  // too, when one cuts its write short); a stop hands the
  // terminal back until the continue; a resize or a continue repaints in
  // full. Throws TerminalGone when the terminal, watched even when it is
  // not the input, has hung up.
  void Wait(std::chrono::nanoseconds timeout) override;

  // Whether bytes wait for the output to take them.
  bool sending() const { return model_.unsent(); }

  // Restores the terminal as it was before, the cursor at the exit
  // position: under the picture, at the start of its row 23, or under the
  // date of another form. Idempotent; never throws.
  void Restore();
  // The normal end: Restore(), then OutputFailed if its write failed.
  void Finish();
  // The terminal has gone away. When the input found it so, leaves it
  // without another byte or setting; when a write did, still puts the
  // keyboard's settings back, as the keyboard may be another terminal.
  // Idempotent.
  void Abandon();

 private:
  // Carries out the model's actions in a loop: each step's outcome is
  // reported to the model, and what it answers is carried out next, until
  // it asks for nothing more. A frame's failed write throws what it showed.
  void Carry(Actions actions);
  // Restores, then throws CloseRequested: the program ends by `signal`.
  [[noreturn]] void EndBySignal(int signal);
  void UpdateWindowSize();
  void Repaint();
  // Brings the window up to date with the latest cells, in the form the
  // window's size takes, once the model says the output has room for it.
  void DrawFrame();
  // Ends the frame in out_ as the exit leaves the screen, the cursor at
  // `exit`, hands it to the model, with what it was taken to mend, and
  // writes what it says.
  void WriteFrame(const WindowPosition& exit, Mending mending);
  // Writes `bytes` as far as the output takes them until `until`.
  TerminalOutput::Written WriteBack(const std::string& bytes, Millis until);
  // Throws what the first failed write showed.
  [[noreturn]] void ThrowWriteFailure() const;
  // Whether the keyboard protocol's query may go out: input and output are
  // the same terminal, so that the replies come back to this keyboard.
  bool MayQueryProtocol() const;

  int out_fd_;
  bool out_is_terminal_;
  TerminalOutput output_;
  int tty_fd_;  // the terminal whose settings the clock changes, or -1
  std::optional<termios> saved_settings_;
  int ending_by_ = 0;  // the terminating signal whose ending is under way
  std::optional<int> failure_;  // the errno of a failed write to a non-terminal
  Keyboard* keyboard_ = nullptr;
  RunModel model_;
  bool block_elements_;

  Presentation presentation_;
  FrameEncoder encoder_;
  std::string out_;
};

}  // namespace zendrivo::console
