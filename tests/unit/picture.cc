/*
 * Converts between a console Screen and plain text so that tests can state and compare whole
 * pictures. TextRows and ColourRows read a screen into two layers, characters and colour letters,
 * and ScreenOf paints a screen from the same two layers, so the letters and the '#' sign must keep
 * the same meaning in both directions.
 */
#include "picture.h"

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

std::vector<std::string> ColourRows(const console::Screen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= console::kRows; ++row) {
    std::string text;
    for (int column = 1; column <= console::kColumns; ++column) {
      // AttributeFor must stay usable in constant expressions, since its results are case labels
      // here.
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
    // Placing the cursor for each row keeps the painting independent of where it ends up after the
    // last column.
    screen.MoveCursor(row, 1);
    for (int column = 1; column <= console::kColumns; ++column) {
      const auto r = static_cast<std::size_t>(row - 1);
      const auto c = static_cast<std::size_t>(column - 1);
      // at() throws for a picture with too few rows or columns. The '?' of ColourRows has no
      // colours to go back to, so it is refused below.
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

}  // namespace zendrivo::testing
