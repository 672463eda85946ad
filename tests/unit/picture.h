// The screen as text, for comparing whole pictures in tests.
#pragma once

#include <string>
#include <vector>

#include "clock_picture.h"
#include "console/screen.h"

namespace zendrivo::testing {

// One text per row: '#' for a full block, the character otherwise.
std::vector<std::string> TextRows(const console::Screen& screen);

// One text per row, a letter per cell for its colours: 'b' blue on light
// grey, 'r' red on light grey, 'W' bright white on red, '?' anything else.
std::vector<std::string> ColourRows(const console::Screen& screen);

// A screen whose cells hold `picture`, in the layers TextRows and
// ColourRows give; the cursor is left behind the last cell.
console::Screen ScreenOf(const Picture& picture);

}  // namespace zendrivo::testing
