// A screenshot of an emulator's window cut into its cell grid and compared
// cell by cell with the clock's expected picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clock_picture.h"
#include "x_display.h"

namespace zendrivo::emulators {

using testing::Image;

// The picture's four colours as the emulator must show them.
struct Palette {
  std::uint32_t grey, blue, red, white;
};
// 24-bit colour: the PC colours themselves.
inline constexpr Palette kTrueColours = {0xaaaaaa, 0x0000aa, 0xaa0000, 0xffffff};
// The 256-colour palette's nearest entries: grey 248, cube 19, 124, 231.
inline constexpr Palette kPaletteColours = {0xa8a8a8, 0x0000af, 0xaf0000, 0xffffff};

// Where the cells are, in pixels.
struct Grid {
  int left = 0, top = 0, cell_width = 0, cell_height = 0;
};

// The grid of a picture of `rows` rows of 80 cells: the rectangle its field
// and frame colours cover. nullopt, with `why`, when none fits.
std::optional<Grid> FindGrid(const Image& image, const Palette& palette, int rows,
                             std::string& why);

// The cells that differ from `picture`, described one a line, at most
// `limit` of them; `skip_row` and `skip_column` (from 1) name a cell left
// out, where the cursor stands. A full block must fill its cell with its
// colour and a blank cell with the ground; a text cell must show its exact
// ink and ground (anti-aliasing may blend the rest).
std::vector<std::string> CompareCells(const Image& image, const Grid& grid,
                                      const testing::Picture& picture, const Palette& palette,
                                      int skip_row = 0, int skip_column = 0,
                                      std::size_t limit = 12);

// The picture as a window `rows` rows high shows it: at 20 to 24 rows the
// spacer rows are left out, the lower ones of the largest gap first.
testing::Picture FittedPicture(const testing::Picture& picture, int rows);

}  // namespace zendrivo::emulators
