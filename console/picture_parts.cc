#include "console/picture_parts.h"

namespace zendrivo::console {

namespace {

const Cell& At(const Cells& cells, int row, int column) {
  return cells[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
}

// The cells of `row` from `first` to `last` whose characters are the text.
PictureText Span(const Cells& cells, int row, int first, int last) {
  PictureText text;
  if (first > last) return text;
  text.attribute = At(cells, row, first).attribute;
  for (int column = first; column <= last; ++column) {
    text.text.push_back(static_cast<char>(At(cells, row, column).character));
  }
  return text;
}

}  // namespace

std::uint8_t GroundAttribute(const Cells& cells) { return At(cells, 2, 2).attribute; }

PictureText DateLine(const Cells& cells) {
  int first = 2;
  int last = kColumns - 1;
  while (first <= last && At(cells, kDateRow, first).character == ' ') ++first;
  while (last >= first && At(cells, kDateRow, last).character == ' ') --last;
  return Span(cells, kDateRow, first, last);
}

PictureText DateAlone(const Cells& cells) {
  PictureText line = DateLine(cells);
  const std::size_t space = line.text.rfind(' ');
  if (space != std::string::npos) line.text.erase(0, space + 1);
  return line;
}

PictureText OverFrame(const Cells& cells, int row) {
  const Cell& frame = At(cells, row, 1);
  int first = 2;
  int last = kColumns - 1;
  while (first <= last && At(cells, row, first) == frame) ++first;
  while (last >= first && At(cells, row, last) == frame) --last;
  return Span(cells, row, first, last);
}

}  // namespace zendrivo::console
