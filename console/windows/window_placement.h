// Where the clock's 80 x 25 picture goes in the console's visible window,
// as a pure function of the window's size: centred in a larger window; in a
// smaller one, a notice instead, until the window grows.
#pragma once

#include <array>
#include <string_view>

#include "console/screen.h"

namespace zendrivo::console {

struct WindowPlacement {
  // False when the window is too small: the notice shows instead.
  bool shows_picture = true;
  // The window row (from 0) of each picture row, -1 for a row left out.
  std::array<int, kRows> rows{};
  int left = 0;  // the window column (from 0) of the picture's column 1
};

// What a window too small for the picture shows, a line each, centred.
inline constexpr std::array<std::string_view, 2> kSmallWindowNotice = {
    "Das Fenster ist zu klein:",
    "mindestens 80 x 25 Zeichen.",
};

WindowPlacement PlaceInWindow(int window_rows, int window_columns);

}  // namespace zendrivo::console
