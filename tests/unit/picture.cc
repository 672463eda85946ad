/*
 * Converts test pictures between console screens, grids of window cells and plain strings, so that
 * expectations can be written and compared as rows of letters. Text and colour travel as two
 * parallel sets of rows, which ScreenOf joins into a screen again. GridOf lays screen cells into a
 * window by a placement, and EncodeChange compares two such grids to tell the encoder which cells
 * to write.
 */
#include "picture.h"

#include <algorithm>
#include <stdexcept>

namespace zendrivo::testing {

std::vector<std::string> TextRows(const console::Screen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= console::kRows; ++row) {
    std::string text;
    for (int column = 1; column <= console::kColumns; ++column) {
      const unsigned char c = screen.at(row, column).character;
      text.push_back(c == console::kFullBlock ? '#' : static_cast<char>(c));
    }
    rows.push_back(text);
  }
  return rows;
}

// The letters b, r and W are the ones ScreenOf accepts; an attribute outside these three shows as
// '?', which ScreenOf rejects with an exception.
std::vector<std::string> ColourRows(const console::Screen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= console::kRows; ++row) {
    std::string text;
    for (int column = 1; column <= console::kColumns; ++column) {
      switch (screen.at(row, column).attribute) {
        case console::AttributeFor(1, 7): text.push_back('b'); break;
        case console::AttributeFor(4, 7): text.push_back('r'); break;
        case console::AttributeFor(15, 4): text.push_back('W'); break;
        default: text.push_back('?'); break;
      }
    }
    rows.push_back(text);
  }
  return rows;
}

console::Screen ScreenOf(const Picture& picture) {
  console::Screen screen;
  for (int row = 1; row <= console::kRows; ++row) {
    // Each write below relies on the cursor standing after the previous one, so every row is
    // positioned afresh instead of relying on what happens past the last column.
    screen.MoveCursor(row, 1);
    for (int column = 1; column <= console::kColumns; ++column) {
      const auto r = static_cast<std::size_t>(row - 1);
      const auto c = static_cast<std::size_t>(column - 1);
      switch (picture.colours.at(r).at(c)) {
        case 'b': screen.SetColour(1, 7); break;
        case 'r': screen.SetColour(4, 7); break;
        case 'W': screen.SetColour(15, 4); break;
        default: throw std::invalid_argument("colour letter");
      }
      const char character = picture.text.at(r).at(c);
      screen.WriteText(character == '#' ? std::string(1, static_cast<char>(console::kFullBlock))
                                        : std::string(1, character));
    }
  }
  return screen;
}

console::Grid GridOf(const console::Cells& cells, const clock::Placement& placement, int rows) {
  console::Grid grid(rows, placement.columns);
  for (int row = 1; row <= console::kRows; ++row) {
    const int window_row = placement.rows[static_cast<std::size_t>(row - 1)];
    // Placement rows count from 1, and 0 means that this screen row has no place in the window.
    // The left offset counts from 0: with left 10, screen column 1 lands in grid column 10.
    if (window_row == 0) continue;
    for (int column = 1; column <= console::kColumns; ++column) {
      const console::Cell& cell =
          cells[static_cast<std::size_t>((row - 1) * console::kColumns + column - 1)];
      grid.at(window_row - 1, placement.left + column - 1) =
          console::Coloured(console::CharacterOf(cell.character), cell.attribute);
    }
  }
  return grid;
}

std::vector<std::string> TextRows(const console::Grid& grid) {
  std::vector<std::string> rows;
  for (int row = 0; row < grid.rows(); ++row) {
    std::string text;
    for (int column = 0; column < grid.columns(); ++column) {
      const char32_t c = grid.at(row, column).character;
      if (c == console::kFullBlockCharacter) {
        text.push_back('#');
      } else if (c < 0x80) {
        text.push_back(static_cast<char>(c));
      } else {
        // Three-byte UTF-8, which fits U+0800 to U+FFFF: U+2580 gives e2 96 80. Such a row has
        // more bytes than columns.
        text.push_back(static_cast<char>(0xe0 | (c >> 12)));
        text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3f)));
      }
    }
    rows.push_back(text);
  }
  return rows;
}

void EncodeChange(console::FrameEncoder& encoder, const console::Cells* shown,
                  const console::Cells& next, const clock::Placement& placement,
                  std::string& out, int rows) {
  const console::Grid grid = GridOf(next, placement, rows);
  console::WriteMarks marks;
  marks.Reset(grid.rows(), grid.columns());
  // With nothing shown before, this grid stays empty; the null test in the loop comes first, so
  // its cells are never read.
  const console::Grid before = shown != nullptr ? GridOf(*shown, placement, rows) : console::Grid();
  for (int row = 1; row <= console::kRows; ++row) {
    const int window_row = placement.rows[static_cast<std::size_t>(row - 1)];
    if (window_row == 0) continue;
    for (int column = 0; column < console::kColumns; ++column) {
      const int at = placement.left + column;
      if (shown == nullptr || !(before.at(window_row - 1, at) == grid.at(window_row - 1, at))) {
        // Only cells under a placed screen row are marked, so the margins stay unmarked even on a
        // first drawing.
        marks.Mark(window_row - 1, at);
      }
    }
  }
  encoder.Encode(grid, marks, out);
}

}  // namespace zendrivo::testing
