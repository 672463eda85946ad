// The clock's picture as a user must see it, built from a description of
// the font and the layout held here, not from the program's own code: the
// expected picture of the unit and the end-to-end tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zendrivo::testing {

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

}  // namespace zendrivo::testing
