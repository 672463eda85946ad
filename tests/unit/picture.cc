#include "picture.h"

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

}  // namespace zendrivo::testing
