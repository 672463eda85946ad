// What the window shows of the clock, drawn into the window's grid: the
// form its size takes (clock/forms.h), each drawn from the clock's own
// layout, with the rows that show the time named to be rewritten at every
// redraw. The picture is the 80 x 25 screen placed in the window; the
// other forms are drawn from what the pass drew (the time's digit rows and
// the date line).
//
// A grid holding the same form for the same window gets only the parts
// that show the time again (in the picture, of each digit row only the
// cells from its first character that changed); a new window or form is
// drawn whole.
#pragma once

#include <optional>

#include "clock/drawing.h"
#include "clock/forms.h"
#include "clock/window_fit.h"
#include "console/display.h"
#include "console/grid.h"
#include "console/screen.h"

namespace zendrivo::clock {

class WindowDrawing {
 public:
  // `fill`: a large window is filled with the digits (--fill).
  explicit WindowDrawing(bool fill) : fill_(fill) {}

  // Draws into `grid` the form `window` takes, from `screen` and `face`,
  // what the screen shows. The grid is the one this drawing drew last, or
  // any other to start anew.
  void Draw(const console::WindowShape& window, const console::Screen& screen,
            const ClockFace& face, console::Grid& grid);
  const PictureForm& form() const { return form_; }

 private:
  bool fill_;
  std::optional<console::WindowShape> drawn_;  // the window of the last grid
  const console::Grid* grid_ = nullptr;        // the last grid
  DigitRows digits_;                           // the digit rows of the last grid
  PictureForm form_;
  WindowFit fit_;
};

}  // namespace zendrivo::clock
