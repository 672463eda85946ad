/*
 * Holds the shapes of the digits and the colon, and turns a time string into the rows of text that
 * draw it. LoadGlyphTable converts the shapes once into full blocks and blanks; DigitRowTexts then
 * joins six digits and two colons row by row, and DrawDigitRows puts the result on the screen. The
 * pieces differ in width, so a row's length depends on the time, and the drawing has to blank what
 * a wider time left at the right.
 */
#include "clock/glyphs.h"

#include <cstddef>

namespace zendrivo::clock {

// The place in this list alone says which glyph a row belongs to: fourteen rows each, the digits
// in order and then the colon. All rows of one glyph must be equally wide, or the pieces to their
// right would be shifted from row to row. The 1 is 8 wide, the 2 is 9, the other digits 10 and the
// colon 6.
const std::array<std::string_view, kGlyphRowTextCount> GlyphRowTexts = {
    // 0
    "..######..",
    ".########.",
    "##......##",
    "##......##",
    "##......##",
    "##......##",
    "##......##",
    "##......##",
    "##......##",
    "##......##",
    "##......##",
    "##......##",
    ".########.",
    "..######..",
    // 1
    "...##...",
    "..###...",
    ".####...",
    "##.##...",
    "...##...",
    "...##...",
    "...##...",
    "...##...",
    "...##...",
    "...##...",
    "...##...",
    "...##...",
    "########",
    "########",
    // 2
    "..#####..",
    ".#######.",
    "##.....##",
    "##.....##",
    "##.....##",
    "......##.",
    ".....##..",
    "....##...",
    "....##...",
    "...##....",
    "..##.....",
    ".###.....",
    "#########",
    "#########",
    // 3
    "##########",
    "#########.",
    "......##..",
    ".....##...",
    "....##....",
    "...###....",
    ".....##...",
    "......###.",
    "........##",
    "........##",
    "#.......##",
    "##.....##.",
    ".#######..",
    "..#####...",
    // 4
    "......##..",
    ".....###..",
    "....####..",
    "...##.##..",
    "..##..##..",
    ".##...##..",
    "##....##..",
    "##....##..",
    "##########",
    "##########",
    "......##..",
    "......##..",
    "......##..",
    "......##..",
    // 5
    "##########",
    "##########",
    "##........",
    "##........",
    "########..",
    "#########.",
    "........##",
    "........##",
    "........##",
    "........##",
    "##......##",
    "###.....##",
    ".########.",
    "..######..",
    // 6
    "...#####..",
    "..#######.",
    ".##.....##",
    "##........",
    "##........",
    "##........",
    "########..",
    "#########.",
    "##......##",
    "##......##",
    "##......##",
    ".##....##.",
    "..######..",
    "...####...",
    // 7
    "##########",
    "##########",
    "........##",
    ".......##.",
    "......##..",
    ".....##...",
    "....##....",
    "...##.....",
    "..##......",
    "..##......",
    "..##......",
    "..##......",
    "..##......",
    "..##......",
    // 8
    "...####...",
    "..######..",
    ".##....##.",
    "##......##",
    "##......##",
    ".##....##.",
    "..######..",
    "..##..##..",
    ".##....##.",
    "##......##",
    "##......##",
    ".##....##.",
    "..######..",
    "...####...",
    // 9
    "...####...",
    "..######..",
    ".##....##.",
    "##......##",
    "##......##",
    ".##.....##",
    "..########",
    "...#######",
    "........##",
    "........##",
    ".......###",
    "......###.",
    "...#####..",
    ".#####....",
    // colon
    "......",
    "......",
    "......",
    "......",
    "......",
    "......",
    "......",
    "......",
    "..##..",
    "..##..",
    "......",
    "..##..",
    "..##..",
    "......",
};

GlyphTable LoadGlyphTable() {
  GlyphTable table;
  // Runs on across the glyphs without a reset, so the table is filled strictly in the list's
  // order.
  std::size_t next = 0;
  for (auto& glyph : table) {
    for (auto& row : glyph) {
      for (const char c : GlyphRowTexts[next++]) {
        row.push_back(c == '#' ? static_cast<char>(console::kFullBlock) : ' ');
      }
    }
  }
  return table;
}

namespace {

// The value of the digit at `index`, which also serves as its index in the glyph table; anything
// but an eight-character time with a digit there is refused by an exception.
int DigitAt(std::string_view time, std::size_t index) {
  if (time.size() != 8 || time[index] < '0' || time[index] > '9') throw console::RefusedCall();
  return time[index] - '0';
}

}  // namespace

DigitRows DigitRowTexts(const GlyphTable& glyphs, std::string_view time) {
  DigitRows rows;
  DigitRowTexts(glyphs, time, rows);
  return rows;
}

void DigitRowTexts(const GlyphTable& glyphs, std::string_view time, DigitRows& rows) {
  // Positions 2 and 5 are the separators and are skipped. All six digits are checked before a row
  // is cleared, so a refused time leaves `rows` as they were.
  const std::array<int, 6> digits = {DigitAt(time, 0), DigitAt(time, 1), DigitAt(time, 3),
                                     DigitAt(time, 4), DigitAt(time, 6), DigitAt(time, 7)};
  const auto glyph = [&](std::size_t piece, std::size_t r) -> const std::string& {
    return glyphs[static_cast<std::size_t>(digits[piece])][r];
  };
  for (std::size_t r = 0; r < kGlyphRows; ++r) {
    const std::string& colon = glyphs[kColonGlyph][r];
    std::string& row = rows[r];
    row.clear();
    // The widest row is 6 x 10 for the digits, 3 blanks and 2 x 6 for the colons, 75 in all. A row
    // reused from the last call already has that room.
    row.reserve(static_cast<std::size_t>(kDigitAreaColumns));
    row += glyph(0, r);
    // One blank parts the two digits of a pair; the colons bring their own blanks at either side.
    row += ' ';
    row += glyph(1, r);
    row += colon;
    row += glyph(2, r);
    row += ' ';
    row += glyph(3, r);
    row += colon;
    row += glyph(4, r);
    row += ' ';
    row += glyph(5, r);
  }
}

void DrawDigitRows(console::Screen& screen, const GlyphTable& glyphs, std::string_view time) {
  DrawDigitRows(screen, DigitRowTexts(glyphs, time));
}

void DrawDigitRows(console::Screen& screen, const DigitRows& rows) {
  // Built once and kept, since the digits are drawn anew every second.
  static const std::string blank(static_cast<std::size_t>(kDigitAreaColumns), ' ');
  for (std::size_t r = 0; r < kGlyphRows; ++r) {
    const std::string& text = rows[r];
    const int row = kDigitTopRow + static_cast<int>(r);
    // Each cell of the area is written once, the blanks right of the
    // pieces first: the same as blanking the whole area first.
    if (text.size() < blank.size()) {
      // "11:11:11" is 48 + 3 + 12 = 63 wide, so the last 12 columns of the area are blanked; a row
      // of full width skips this.
      screen.MoveCursor(row, kDigitLeftColumn + static_cast<int>(text.size()));
      screen.WriteText(std::string_view(blank).substr(text.size()));
    }
    screen.MoveCursor(row, kDigitLeftColumn);
    screen.WriteText(text);
  }
}

}  // namespace zendrivo::clock
