/*
 * Checks an image of a terminal screen against the picture expected on it, one character cell at a
 * time. FindGrid works out from the extent of the picture's colours where the cells lie and how
 * many pixels each has, and CompareCells uses that grid to test the pixels of each cell. For a
 * window one row short, FittedPicture supplies the expected picture, and FindGrid needs the same
 * row count.
 */
#include "cell_picture.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace zendrivo::emulators {

namespace {

std::string Hex(std::uint32_t colour) {
  // Exactly fits "#", six hex digits and the terminator; a value above 0xffffff would be cut
  // short.
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", colour);
  return text;
}

}  // namespace

std::optional<Grid> FindGrid(const Image& image, const Palette& palette, int rows,
                             std::string& why) {
  // Inclusive bounds that start inside out, so right stays -1 if no pixel matches.
  int left = image.width, right = -1, top = image.height, bottom = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t c = image.At(x, y);
      // White doesn't count towards the bounds, but a stray pixel of these three colours outside
      // the picture would stretch them.
      if (c != palette.grey && c != palette.red && c != palette.blue) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) {
    why = "no cell of the picture's colours on the screen";
    return std::nullopt;
  }
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  // With 25 rows, a box of 800 x 400 gives cells of 10 x 16 pixels, while 801 x 400 is refused. A
  // rows of 0 would divide by zero.
  if (width % testing::kPictureColumns != 0 || height % rows != 0) {
    why = "the picture's colours cover " + std::to_string(width) + " x " + std::to_string(height) +
          " pixels, no grid of 80 x " + std::to_string(rows) + " cells";
    return std::nullopt;
  }
  return Grid{left, top, width / testing::kPictureColumns, height / rows};
}

// skip_row and skip_column count from 1, like the reported positions, so 0 skips nothing. The grid
// must lie within the image.
std::vector<std::string> CompareCells(const Image& image, const Grid& grid,
                                      const testing::Picture& picture, const Palette& palette,
                                      int skip_row, int skip_column, std::size_t limit) {
  std::vector<std::string> differences;
  const int rows = static_cast<int>(picture.text.size());
  for (int row = 0; row < rows && differences.size() < limit; ++row) {
    for (int column = 0; column < testing::kPictureColumns && differences.size() < limit;
         ++column) {
      if (row + 1 == skip_row && column + 1 == skip_column) continue;
      const char character =
          picture.text[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      const char colour =
          picture.colours[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      const std::uint32_t ink = colour == 'b'   ? palette.blue
                                : colour == 'r' ? palette.red
                                                : palette.white;
      // 'W' is white ink on red; the other colour codes stand on grey.
      const std::uint32_t ground = colour == 'W' ? palette.red : palette.grey;
      bool ink_seen = false, ground_seen = false;
      std::optional<std::uint32_t> wrong;
      for (int dy = 0; dy < grid.cell_height; ++dy) {
        for (int dx = 0; dx < grid.cell_width; ++dx) {
          const std::uint32_t c = image.At(grid.left + column * grid.cell_width + dx,
                                           grid.top + row * grid.cell_height + dy);
          ink_seen = ink_seen || c == ink;
          ground_seen = ground_seen || c == ground;
          // Blocks and spaces must be one solid colour. Other characters may contain any colour,
          // such as blended glyph edges, but need at least one pixel each of pure ink and ground.
          const bool expected = character == '#' ? c == ink : character == ' ' ? c == ground : true;
          if (!expected && !wrong) wrong = c;
        }
      }
      std::string fault;
      if (wrong) {
        fault = "shows " + Hex(*wrong) + " where " +
                (character == '#' ? "its block is " + Hex(ink) : "its ground is " + Hex(ground));
      } else if (character != '#' && character != ' ' && !(ink_seen && ground_seen)) {
        fault = std::string("'") + character + "' lacks its " +
                (ink_seen ? "ground " + Hex(ground) : "ink " + Hex(ink));
      }
      if (!fault.empty()) {
        differences.push_back("row " + std::to_string(row + 1) + ", column " +
                              std::to_string(column + 1) + ": " + fault);
      }
    }
  }
  return differences;
}

testing::Picture FittedPicture(const testing::Picture& picture, int rows) {
  if (rows >= testing::kPictureRows) return picture;
  if (rows != testing::kPictureRows - 1)
    throw std::invalid_argument("only 24 rows are fitted here");
  // One row short: the end of the largest gap, rows 2-5, goes.
  testing::Picture fitted = picture;
  // Index 4 is row 5. Text and colours must lose the same row, since CompareCells reads both with
  // one index.
  fitted.text.erase(fitted.text.begin() + 4);
  fitted.colours.erase(fitted.colours.begin() + 4);
  return fitted;
}

}  // namespace zendrivo::emulators
