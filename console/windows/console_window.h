// The Windows console the clock runs in: the only place that sets console
// modes and writes the screen buffer.
//
// The cells go to the console as they are, through WriteConsoleOutputW:
// code page 437 as Unicode, the attribute byte as the cell's attributes, and
// only the rows that changed. While the clock runs the cursor is hidden,
// keys come as events (no line editing, no echo, Ctrl-C as a key) and,
// where the console lets a program set its palette, the 16 colours are the
// PC's own. Restore() puts all of it back, whichever way the program ends.
// The last picture stays in the console.
//
// The 80 x 25 picture stands in the visible window as FitWindow places it:
// centred in a larger window, with spacer rows left out in a lower one, a
// notice instead in a smaller one. A change of the window's size or
// position repaints it; when the window has moved (its view of the screen
// buffer scrolled), what the clock showed at the old place is blanked, so
// that no stale copy of it is left in the buffer. What to draw is decided
// by console/presentation.h. At the end the cursor stands at ExitPosition.
//
// A console that refuses to be written (it has gone away) is never written
// again; Present then throws TerminalGone.
#pragma once

#include <windows.h>

#include <array>
#include <chrono>
#include <optional>
#include <vector>

#include "console/display.h"
#include "console/presentation.h"
#include "console/screen.h"
#include "console/terminal_errors.h"
#include "console/window_fit.h"

namespace zendrivo::console {

// What the clock changes in the console, as it was before.
struct SavedConsole {
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  std::optional<DWORD> input_mode;  // when the input is a console
  CONSOLE_CURSOR_INFO cursor{};
  std::optional<std::array<COLORREF, 16>> palette;  // when it can be set
};

class ConsoleWindow final : public Display {
 public:
  // Takes over the console screen buffer `output` and, when it is a
  // console, the input `input`; Wait wakes when `input_ready` (or null) is
  // signalled. Throws RefusedCall when `output` is no console. The control
  // handler must be installed already.
  ConsoleWindow(HANDLE input, HANDLE output, HANDLE input_ready);
  ~ConsoleWindow() override;
  ConsoleWindow(const ConsoleWindow&) = delete;
  ConsoleWindow& operator=(const ConsoleWindow&) = delete;

  void Present(const Screen& screen) override;
  void Refresh() override;
  // Waits for input, a control event or the timeout. A close, logoff or
  // shutdown restores the console and throws CloseRequested.
  void Wait(std::chrono::nanoseconds timeout) override;

  // Restores the console, the cursor at the exit position. Idempotent.
  void Finish();
  // The same on any way out. Idempotent.
  void Restore();

 private:
  // Reads the visible window; true when it moved or changed size.
  bool ReadWindow();
  // Brings the window up to date with the latest cells.
  void DrawFrame();
  // Blanks `region` of the window, as far as it lies in the buffer.
  void Blank(const Region& region);
  void ClearWindow();
  void WriteNotice(const std::vector<NoticeLine>& lines);
  void WriteBands(const Cells* shown, const Cells& next, const Placement& placement);
  std::optional<COORD> EndPosition() const;
  // Throws TerminalGone after marking the console gone when `ok` is false.
  void Check(BOOL ok);

  HANDLE output_;
  HANDLE input_ready_;
  SavedConsole saved_;
  WORD plain_attributes_ = 0x07;  // what the console wrote with before
  bool running_ = false;
  bool gone_ = false;

  SMALL_RECT window_{};
  SHORT buffer_rows_ = kRows;
  SHORT buffer_columns_ = kColumns;
  Presentation presentation_;
};

}  // namespace zendrivo::console
