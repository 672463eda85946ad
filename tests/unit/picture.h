// The screen as text, for comparing whole pictures in tests.
#pragma once

#include <string>
#include <vector>

#include "clock/window_fit.h"
#include "clock_picture.h"
#include "console/frame_encoder.h"
#include "console/grid.h"
#include "console/screen.h"

namespace zendrivo::testing {

// What the clock rewrites every second in the 80 x 25 picture: the digit
// rows and the date line, in its rows and columns from 1.
struct Area {
  int top;
  int bottom;
  int left;
  int right;
};
inline constexpr Area kRedrawnAreas[] = {{6, 19, 4, 78}, {22, 22, 32, 48}};

// One text per row: '#' for a full block, the character otherwise.
std::vector<std::string> TextRows(const console::Screen& screen);

// One text per row, a letter per cell for its colours: 'b' blue on light
// grey, 'r' red on light grey, 'W' bright white on red, '?' anything else.
std::vector<std::string> ColourRows(const console::Screen& screen);

// A screen whose cells hold `picture`, in the layers TextRows and
// ColourRows give; the cursor is left behind the last cell.
console::Screen ScreenOf(const Picture& picture);

// The window's grid that shows `cells` where `placement` puts them, in a
// window `rows` high and as wide as the placement says; plain elsewhere.
console::Grid GridOf(const console::Cells& cells, const clock::Placement& placement = {},
                     int rows = console::kRows);

// One text per row of a grid: '#' for a full block, ' ' for a plain cell,
// other characters in UTF-8.
std::vector<std::string> TextRows(const console::Grid& grid);

// Appends to `out` what the encoder sends to turn the window from showing
// `shown` at `placement` into showing `next` there: every cell of the
// picture with `shown` null, else the cells that differ.
void EncodeChange(console::FrameEncoder& encoder, const console::Cells* shown,
                  const console::Cells& next, const clock::Placement& placement,
                  std::string& out, int rows = console::kRows);

}  // namespace zendrivo::testing
