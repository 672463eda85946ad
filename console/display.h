// What the clock loop needs of the place its screen is shown.
#pragma once

#include <chrono>
#include <string_view>

#include "console/screen.h"

namespace zendrivo::console {

class Display {
 public:
  virtual ~Display() = default;
  // Makes the shown picture equal the screen's cells.
  virtual void Present(const Screen& screen) = 0;
  // The next Present writes the whole picture again, not only what changed
  // and the time: what others wrote over it goes, without a flicker.
  virtual void Refresh() = 0;
  // Blocks for at most `timeout`, returning early when input arrives or a
  // signal needs attention; takes the signals that have come, so a zero
  // timeout only does that.
  virtual void Wait(std::chrono::nanoseconds timeout) = 0;
  // The time the next Present's cells show, "hh:mm:ss": what a window too
  // small for the digits shows as text. A display that shows only the
  // cells ignores it.
  virtual void SetTimeText(std::string_view time) { static_cast<void>(time); }
  // From now on a window much larger than the picture is filled with it:
  // the digits scaled to the window, the frame along its edge (--fill). A
  // display that cannot keeps the picture centred.
  virtual void FillWindow() {}
};

}  // namespace zendrivo::console
