// The clock's picture as a user must see it, built from a description of
// the font and the layout held here, not from the program's own code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "terminal_session.h"

namespace zendrivo::e2e {

inline constexpr int kPictureRows = 25;
inline constexpr int kPictureColumns = 80;

// 25 rows of 80 cells in two layers: the characters, '#' for a full block,
// and the colours, a letter per cell: 'b' blue on light grey, 'r' red on
// light grey, 'W' bright white on red.
struct Picture {
  std::vector<std::string> text;
  std::vector<std::string> colours;
};

// The whole picture for a time "hh:mm:ss" and a date "dd.mm.yyyy".
Picture ClockPicture(std::string_view time, std::string_view date);

// What a picture looks like, as three layers of text: the characters, the
// ink (the colour of each visible character, '.' where there is none) and
// the paint (the colour of each cell's ground). A full block is a cell
// painted in its colour. Colours are letters: 'B' blue, 'R' red, 'g' light
// grey, 'W' bright white, 'd' the terminal's default, '?' any other; '!' in
// the ink marks bold, underlined, italic, blinking or struck-out cells.
std::string Appearance(const Picture& picture);
// The same for the rectangle of a screen below row `top` and right of
// column `left` (offsets from 0); cells beyond the screen are '~'.
std::string Appearance(const ScreenState& screen, int top, int left, int rows = kPictureRows,
                       int columns = kPictureColumns);

}  // namespace zendrivo::e2e
