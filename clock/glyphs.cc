/*
 * Holds the big-digit font as readable text, turns it into screen characters and draws a time
 * string with the result. The texts form one flat list, and the loader cuts it into glyphs purely
 * by position, so the order and number of rows matter. Drawing then looks up each digit by its
 * value and lays the pieces side by side, row by row, letting the width of each glyph decide where
 * the next one starts.
 */
#include "clock/glyphs.h"

#include <cstddef>

namespace zendrivo::clock {

// Row r of glyph g is entry g * 14 + r: the 7 starts at entry 98 and the colon at 140. A row added
// or dropped in one glyph would shift all that follow it.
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
  // Runs on across glyphs instead of restarting, ending at 154, the size of the list.
  std::size_t next = 0;
  for (auto& glyph : table) {
    for (auto& row : glyph) {
      for (const char c : GlyphRowTexts[next++]) {
        // Anything but '#' turns into a space, so a mistyped character leaves a hole in the glyph.
        row.push_back(c == '#' ? static_cast<char>(console::kFullBlock) : ' ');
      }
    }
  }
  return table;
}

namespace {

// Columns 4-78: the span of the widest picture.
constexpr std::size_t kDigitAreaWidth = 75;

int DigitAt(std::string_view time, std::size_t index) {
  // The length is tested first, which keeps `index` within the string. The characters at 2 and 5
  // are not looked at, since the colons are drawn whatever stands there.
  if (time.size() != 8 || time[index] < '0' || time[index] > '9') throw console::RefusedCall();
  return time[index] - '0';
}

}  // namespace

void DrawDigitRows(console::Screen& screen, const GlyphTable& glyphs, std::string_view time) {
  // All six digits are checked before the first write, so a refused string leaves the picture on
  // the screen untouched.
  const std::array<int, 6> digits = {DigitAt(time, 0), DigitAt(time, 1), DigitAt(time, 3),
                                     DigitAt(time, 4), DigitAt(time, 6), DigitAt(time, 7)};
  // Pictures differ in width: six 10-column digits, three spaces and two 6-column colons make 75,
  // but "11:11:11" takes 48 + 3 + 12 = 63 and ends at column 66. Without the blanking, columns
  // 67-78 would keep remains of a wider time.
  const std::string blank(kDigitAreaWidth, ' ');
  for (std::size_t r = 0; r < kGlyphRows; ++r) {
    screen.MoveCursor(kDigitTopRow + static_cast<int>(r), kDigitLeftColumn);
    screen.WriteText(blank);
    // Writing the blanks moved the cursor on, so the row starts over at its left column.
    screen.MoveCursor(kDigitLeftColumn);
    const std::string& colon = glyphs[kColonGlyph][r];
    screen.WriteText(glyphs[static_cast<std::size_t>(digits[0])][r]);
    screen.WriteText(" ");
    screen.WriteText(glyphs[static_cast<std::size_t>(digits[1])][r]);
    screen.WriteText(colon);
    screen.WriteText(glyphs[static_cast<std::size_t>(digits[2])][r]);
    screen.WriteText(" ");
    screen.WriteText(glyphs[static_cast<std::size_t>(digits[3])][r]);
    screen.WriteText(colon);
    screen.WriteText(glyphs[static_cast<std::size_t>(digits[4])][r]);
    screen.WriteText(" ");
    screen.WriteText(glyphs[static_cast<std::size_t>(digits[5])][r]);
  }
}

}  // namespace zendrivo::clock
