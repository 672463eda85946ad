// The terminal the clock runs on: the only place that sets terminal modes
// and writes to standard output.
//
// While the clock runs, input from a terminal is raw (no echo, no line
// editing, no signals from Ctrl-C, Ctrl-\ or Ctrl-Z, no flow control from
// Ctrl-S), the cursor is hidden and autowrap is off. Restore() undoes all of
// it, whichever way the program ends. No alternate screen is used: the last
// picture stays when the program has ended.
//
// The 80 x 25 picture is centred in a larger window. A window smaller than
// that shows a notice instead, until it grows. When standard output is not
// a terminal, the picture and its changes are written as control sequences,
// a recording that replays in any terminal, and no mode is set on it.
//
// A terminal that has gone away (a write fails with EIO or EPIPE) is never
// written again; Present then throws TerminalGone. One whose input has shown
// it gone (a read gives 0 or EIO) is abandoned: neither written nor set
// again, since for a background job even setting it would stop the process.
#pragma once

#include <termios.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "console/capabilities.h"
#include "console/display.h"
#include "console/frame_encoder.h"
#include "console/screen.h"

namespace zendrivo::console {

class TerminalGone : public std::runtime_error {
 public:
  TerminalGone() : std::runtime_error("terminal gone") {}
};

class Terminal final : public Display {
 public:
  // Takes over `in_fd` (the keyboard) and `out_fd` (the screen), which
  // shows what `capabilities` say. Signal handlers must be installed already.
  Terminal(int in_fd, int out_fd, Capabilities capabilities = {});
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void Present(const Screen& screen) override;
  // Waits for input, a signal or the timeout. A terminating signal restores
  // the terminal and ends the process by that signal; a resize or a
  // continue after a stop repaints in full.
  void Wait(std::chrono::nanoseconds timeout) override;

  // Puts the cursor where the screen's cursor stands, then restores the
  // terminal. Idempotent.
  void Finish(const Screen& screen);
  // Restores the terminal as it was before, the cursor where the screen's
  // cursor stood when last presented. Idempotent.
  void Restore();
  // Leaves the terminal without another byte or setting, as one that has
  // gone away. Idempotent.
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
  // Ends the frame in out_ as the exit leaves the screen.
  void Park();
  // Where the cursor goes between frames and at the end, in the window:
  // under the picture or under the notice; nullopt before either shows.
  std::optional<std::pair<int, int>> ExitPosition() const;
  std::string RestoreText() const;
  // Prepares what a fatal signal writes: RestoreText() as things stand.
  void ArmFatalRestore();
  void WriteAll(const std::string& bytes);

  int in_fd_;
  int out_fd_;
  bool out_is_terminal_;
  int tty_fd_;          // the terminal whose settings the clock changes, or -1
  bool discard_input_;  // whether that terminal's input is not the clock's
  std::optional<termios> saved_settings_;
  bool running_ = false;
  bool gone_ = false;

  int window_rows_ = kRows;
  int window_columns_ = kColumns;
  FrameEncoder encoder_;
  enum class Showing { kNothing, kNotice, kPicture };
  Showing showing_ = Showing::kNothing;
  std::optional<Cells> latest_;  // the cells last presented
  int cursor_row_ = 1;           // the screen's cursor when last presented
  int cursor_column_ = 1;
  Cells shown_{};  // what the window shows while showing_ is kPicture
  std::string out_;
};

}  // namespace zendrivo::console
