// The Windows console the clock runs in: the only place that sets console
// modes and writes the screen buffer.
//
// The window's cells go to the console as they are, through
// WriteConsoleOutputW: Unicode characters, the attribute byte as the cell's
// attributes (without colours, the console's own colours and the blocks
// reversed), plain cells in the console's own colours, and only the parts
// of rows that are to be written. What the clock takes from the console and
// gives back (the input and output modes, the cursor, the palette), where
// the picture stands in the screen buffer and where the cursor rests are
// decided by the run model, console/windows/console_model.h; what to draw
// by console/presentation.h. The ConsoleWindow carries out what they say,
// reports what it saw and did, and keeps no state of the run of its own.
//
// The window shows the grid the clock draws for its size, whatever its
// form: in a small window the digits at half size in block elements (only
// the halves and the full block, unless the console's font is known to
// have the quadrants: console/windows/console_font.h). The console holds
// UTF-16 characters whatever its code page, so the half-size form needs
// no locale of its own. The clock stays where it was drawn while the user scrolls the view;
// a change of the window's size draws it anew in the window's new place,
// in the form that size takes, with nothing left of the old one (where the
// picture was, when the view is scrolled back over the history). The last
// picture stays in the console, the cursor under its date.
//
// A console that refuses to be written (it has gone away) is never written
// again; Present then throws TerminalGone.
#pragma once

#include <windows.h>

#include <chrono>
#include <string_view>
#include <vector>

#include "console/display.h"
#include "console/presentation.h"
#include "console/grid.h"
#include "console/terminal_errors.h"
#include "console/windows/console_model.h"

namespace zendrivo::console {

struct RowBand;

class ConsoleWindow final : public Display {
 public:
  // Takes over the console screen buffer `output` and, when it is a
  // console, the input `input`; Wait wakes when `input_ready` (or null) is
  // signalled. Draws in colours, the console's palette set to the PC's,
  // only when `colours`. Throws RefusedCall when `output` is no console.
  // The control handler must be installed already.
  ConsoleWindow(HANDLE input, HANDLE output, HANDLE input_ready, bool colours = true);
  ~ConsoleWindow() override;
  ConsoleWindow(const ConsoleWindow&) = delete;
  ConsoleWindow& operator=(const ConsoleWindow&) = delete;

  WindowShape Window() const override;
  void Present(const Grid& grid) override;
  void Refresh() override;
  // Waits for input, a control event or the timeout. A close, logoff or
  // shutdown restores the console and throws CloseRequested. A zero
  // timeout, between keys, looks at the window only now and then.
  void Wait(std::chrono::nanoseconds timeout) override;

  // Restores the console, the cursor at the exit position. Idempotent.
  void Finish();
  // The console has gone away: gives the settings back as far as it
  // takes them, writing nothing. Idempotent.
  void Abandon();

 private:
  // Carries out the model's actions in their order.
  void Execute(const ConsoleActions& actions);
  void Apply(const ConsoleSettings& settings) const;
  // Waits until input, a control event or the timeout (above zero).
  void WaitForWake(std::chrono::nanoseconds timeout);
  // Reads the console's window, the buffer and the cursor, and tells the
  // model.
  void ReadWindow();
  // Brings the window up to date with the latest cells.
  void DrawFrame();
  // Blanks `region` of the buffer, as far as it lies in it.
  void Blank(const WindowGeometry& region);
  void ClearWindow();
  // Writes the cells of `grid` in `bands`.
  void WriteRowBands(const Grid& grid, const std::vector<RowBand>& bands);
  // Tells the model and throws TerminalGone when `ok` is false.
  void Check(BOOL ok);
  // What a crash puts back: the model's armed settings.
  static void PutBack(const void* window);

  HANDLE input_;
  HANDLE output_;
  HANDLE input_ready_;
  bool colours_;
  WORD plain_attributes_ = 0x07;  // what the console wrote with before
  bool quadrants_ = false;        // its font has the quadrant blocks
  ConsoleModel model_;
  WindowLooks looks_;
  Presentation presentation_;
};

}  // namespace zendrivo::console
