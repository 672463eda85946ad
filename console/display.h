// What the clock loop needs of the place its screen is shown.
#pragma once

#include <chrono>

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
};

}  // namespace zendrivo::console
