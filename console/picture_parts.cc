/*
 * Reads texts back out of the picture's cells by narrowing a row from both ends to what stands out
 * from its blanks or its frame, then copying that span.
 */
#include "console/picture_parts.h"

namespace zendrivo::console {

namespace {

// The cells of `row` from `first` to `last` whose characters are the text.
PictureText Span(const Cells& cells, int row, int first, int last) {
  PictureText text;
  // A row with nothing on it arrives here with `first` past `last` and gives an empty text in the
  // default attribute.
  if (first > last) return text;
  text.attribute = PictureCell(cells, row, first).attribute;
  for (int column = first; column <= last; ++column) {
    text.text.push_back(static_cast<char>(PictureCell(cells, row, column).character));
  }
  return text;
}

}  // namespace

std::uint8_t GroundAttribute(const Cells& cells) { return PictureCell(cells, 2, 2).attribute; }

PictureText DateLine(const Cells& cells) {
  int first = 2;
  int last = kColumns - 1;
  while (first <= last && PictureCell(cells, kDateRow, first).character == ' ') ++first;
  while (last >= first && PictureCell(cells, kDateRow, last).character == ' ') --last;
  return Span(cells, kDateRow, first, last);
}

PictureText DateAlone(const Cells& cells) {
  PictureText line = DateLine(cells);
  // The line's end is already trimmed, so the last space stands before the last word; without a
  // space the line stays whole.
  const std::size_t space = line.text.rfind(' ');
  if (space != std::string::npos) line.text.erase(0, space + 1);
  return line;
}

PictureText OverFrame(const Cells& cells, int row) {
  const Cell& frame = PictureCell(cells, row, 1);
  int first = 2;
  // Only the ends are trimmed: a frame cell between two differing ones stays in the text.
  int last = kColumns - 1;
  while (first <= last && PictureCell(cells, row, first) == frame) ++first;
  while (last >= first && PictureCell(cells, row, last) == frame) --last;
  return Span(cells, row, first, last);
}

}  // namespace zendrivo::console
