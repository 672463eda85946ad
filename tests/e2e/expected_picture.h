// The clock's expected picture, and what a terminal's screen shows, in one
// form that the tests compare.
#pragma once

#include <string>

#include "clock_picture.h"
#include "terminal_session.h"

namespace zendrivo::e2e {

using testing::ClockPicture;
using testing::kPictureColumns;
using testing::kPictureRows;
using testing::Picture;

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
