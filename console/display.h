// What the clock loop needs of the place its clock is shown.
#pragma once

#include <chrono>

#include "console/grid.h"
#include "console/screen.h"

namespace zendrivo::console {

// The window the clock is drawn for.
struct WindowShape {
  int rows = kRows;
  int columns = kColumns;
  bool block_elements = false;  // it shows the block elements U+2580-U+259F
  bool quadrants = true;        // of them the quadrants U+2596-U+259F too
  friend bool operator==(const WindowShape&, const WindowShape&) = default;
};

class Display {
 public:
  virtual ~Display() = default;
  // The window as it is now: what the next grid presented must fit.
  virtual WindowShape Window() const = 0;
  // Makes the window show `grid`, which is as large as Window() says; one
  // of another size (the window changed meanwhile) is not shown, and the
  // clock draws one that fits next.
  virtual void Present(const Grid& grid) = 0;
  // The next Present writes the whole window again, not only what changed
  // and the time: what others wrote over it goes, without a flicker.
  virtual void Refresh() = 0;
  // Blocks for at most `timeout`, returning early when input arrives or a
  // signal needs attention (a resize among them); takes the signals that
  // have come, so a zero timeout only does that.
  virtual void Wait(std::chrono::nanoseconds timeout) = 0;
};

}  // namespace zendrivo::console
