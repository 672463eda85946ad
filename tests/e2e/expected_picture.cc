/*
 * Renders an expected Picture, or a rectangle of a real screen, as the same labelled text, so that
 * tests can compare the two as strings. Both Appearance overloads collect characters, ink and
 * paint row by row and pass them to Layers, which fixes the order and the labels. Differences in
 * clock_run.cc looks for those labels, so they must change together.
 */
#include "expected_picture.h"

#include <vector>

namespace zendrivo::e2e {

namespace {

// Terminal colours as letters: what a user would call them, whether sent as
// one of the 16 ANSI colours, the nearest 256-colour palette entry or RGB.
constexpr int Rgb(int rgb) { return 256 + rgb; }

// Rgb adds 256 to keep RGB values clear of the palette numbers: 0x0000aa becomes 426, where a bare
// 170 would read as a palette entry.
char ColourLetter(int colour) {
  switch (colour) {
    case 1:
    case 124:
    case Rgb(0xaa0000): return 'R';  // red
    case 4:
    case 19:
    case Rgb(0x0000aa): return 'B';  // blue
    case 7:
    case 248:
    case Rgb(0xaaaaaa): return 'g';  // light grey
    case 15:
    case 231:
    case Rgb(0xffffff): return 'W';  // bright white
    case kDefaultColour: return 'd';
    default: return '?';
  }
}

// Each layer is a label line followed by its rows, so 25 rows make 3 * 26 = 78 lines.
std::string Layers(const std::vector<std::string>& characters, const std::vector<std::string>& ink,
                   const std::vector<std::string>& paint) {
  std::string out;
  const auto layer = [&](const char* name, const std::vector<std::string>& rows) {
    out += name;
    out += ":\n";
    for (const std::string& row : rows) out += row + "\n";
  };
  layer("characters", characters);
  layer("ink", ink);
  layer("paint", paint);
  return out;
}

}  // namespace

std::string Appearance(const Picture& picture) {
  std::vector<std::string> characters;
  std::vector<std::string> ink;
  std::vector<std::string> paint;
  for (std::size_t row = 0; row < picture.text.size(); ++row) {
    std::string characters_row;
    std::string ink_row;
    std::string paint_row;
    for (std::size_t column = 0; column < picture.text[row].size(); ++column) {
      const char c = picture.text[row][column];
      char foreground = '?';
      char background = '?';
      // A code not listed here leaves both colours as '?'.
      switch (picture.colours[row][column]) {
        case 'b':
          foreground = 'B';
          background = 'g';
          break;
        case 'r':
          foreground = 'R';
          background = 'g';
          break;
        case 'W':
          foreground = 'W';
          background = 'R';
          break;
        default: break;
      }
      // A full block is all foreground; a space shows only its background.
      characters_row.push_back(c == '#' ? ' ' : c);
      ink_row.push_back(c == '#' || c == ' ' ? '.' : foreground);
      // With code 'b', '#' gives a space, ink '.' and paint 'B', while '1' gives '1', ink 'B' and
      // paint 'g'.
      paint_row.push_back(c == '#' ? foreground : background);
    }
    characters.push_back(characters_row);
    ink.push_back(ink_row);
    paint.push_back(paint_row);
  }
  return Layers(characters, ink, paint);
}

std::string Appearance(const ScreenState& screen, int top, int left, int rows, int columns) {
  std::vector<std::string> characters;
  std::vector<std::string> ink;
  std::vector<std::string> paint;
  for (int row = top + 1; row <= top + rows; ++row) {
    std::string characters_row;
    std::string ink_row;
    std::string paint_row;
    for (int column = left + 1; column <= left + columns; ++column) {
      // The picture's own ink and paint never contain '~', so a picture cut off by the window
      // cannot match.
      if (row > screen.rows || column > screen.columns) {
        characters_row.push_back('~');
        ink_row.push_back('~');
        paint_row.push_back('~');
        continue;
      }
      const Cell& cell = screen.at(row, column);
      const Style& style = cell.style;
      // Reversed cells are swapped first, so a reversed space with a blue foreground reads as blue
      // paint, just like a space on a blue background.
      const int foreground = style.reverse ? style.background : style.foreground;
      const int background = style.reverse ? style.foreground : style.background;
      const bool marked =
          style.bold || style.underline || style.italic || style.blink || style.strike;
      // Appended as a string, since a cell's text may take several bytes.
      characters_row += cell.text;
      // The attribute test comes first, so even a bold space shows '!' and fails to match the
      // expected '.'.
      ink_row.push_back(marked ? '!' : cell.text == " " ? '.' : ColourLetter(foreground));
      paint_row.push_back(ColourLetter(background));
    }
    characters.push_back(characters_row);
    ink.push_back(ink_row);
    paint.push_back(paint_row);
  }
  return Layers(characters, ink, paint);
}

}  // namespace zendrivo::e2e
