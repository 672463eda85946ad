// Where the 80 x 25 picture goes in a window of any size, as a pure
// function of the window's rows and columns.
//
// - A window at least 80 x 25 shows the whole picture, centred.
// - A window at least 80 columns wide and 20 to 24 rows high shows the
//   whole picture too, with spacer rows left out. The picture has three
//   gaps of blank rows (clock/layout.h): above the digits, between the
//   digits and the date line, under it. Each row the window lacks is
//   taken from the largest gap, on a tie from the upper one, and from the
//   end of that gap, so the row under the date line stays.
//   The picture is centred across.
// - A smaller window shows another form of clock/forms.h.
#pragma once

#include <array>

#include "console/grid.h"
#include "console/screen.h"

namespace zendrivo::clock {

// The fewest rows that still show the whole picture.
inline constexpr int kFewestRows = 20;

// Where the picture stands in the window.
struct Placement {
  // The window row (from 1) of each picture row, picture row r at [r - 1];
  // 0 for a row left out.
  std::array<int, console::kRows> rows = [] {
    std::array<int, console::kRows> all{};
    for (int row = 1; row <= console::kRows; ++row) all[static_cast<std::size_t>(row - 1)] = row;
    return all;
  }();
  int left = 0;                     // columns left of the picture
  int columns = console::kColumns;  // the window's width
  friend bool operator==(const Placement&, const Placement&) = default;
};

struct WindowFit {
  int window_rows = console::kRows;
  int window_columns = console::kColumns;
  Placement placement;  // when the picture shows
};

WindowFit FitWindow(int window_rows, int window_columns);

// The same placement shifted down by `top` rows and right by `left`
// columns in a window `columns` wide, nothing left out.
Placement Shifted(int top, int left, int columns);

// Where the cursor rests between frames and at the end, in the window:
// the picture's exit row, column 1.
console::WindowPosition ExitPosition(const WindowFit& fit);

}  // namespace zendrivo::clock
