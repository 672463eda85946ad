// Where the 80 x 25 picture goes in a window of any size, as a pure
// function of the window's rows and columns. The cell buffer, the drawing
// and the diffing never see the window: this projection is applied only
// where the cells are written out.
//
// - A window at least 80 x 25 shows the whole picture, centred.
// - A window at least 80 columns wide and 20 to 24 rows high shows the
//   whole picture too, with spacer rows left out. The picture has three
//   gaps of blank rows: rows 2-5 above the digits, rows 20-21 between the
//   digits and the date line, rows 23-24 under it. Each row the window
//   lacks is taken from the largest gap, on a tie from the upper one, and
//   from the end of that gap, so row 23, under the date line, stays.
//   The picture is centred across.
// - A smaller window shows another form of console/picture_form.h.
#pragma once

#include <array>

#include "console/screen.h"

namespace zendrivo::console {

// The fewest rows that still show the whole picture.
inline constexpr int kFewestRows = 20;

// The picture's row where the cursor rests between frames and at the end:
// column 1 of the row under the date line.
inline constexpr int kExitRow = 23;

// Where the picture stands in the window.
struct Placement {
  // The window row (from 1) of each picture row, picture row r at [r - 1];
  // 0 for a row left out.
  std::array<int, kRows> rows = [] {
    std::array<int, kRows> all{};
    for (int row = 1; row <= kRows; ++row) all[static_cast<std::size_t>(row - 1)] = row;
    return all;
  }();
  int left = 0;            // columns left of the picture
  int columns = kColumns;  // the window's width
};

struct WindowFit {
  int window_rows = kRows;
  int window_columns = kColumns;
  Placement placement;  // when the picture shows
};

WindowFit FitWindow(int window_rows, int window_columns);

// The same placement shifted down by `top` rows and right by `left`
// columns in a window `columns` wide, nothing left out.
Placement Shifted(int top, int left, int columns);

struct WindowPosition {
  int row = 1;  // from 1
  int column = 1;
  friend bool operator==(const WindowPosition&, const WindowPosition&) = default;
};

// Where the cursor rests between frames and at the end, in the window:
// the picture's exit row, column 1.
WindowPosition ExitPosition(const WindowFit& fit);

}  // namespace zendrivo::console
