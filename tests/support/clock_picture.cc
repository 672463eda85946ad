/*
 * Lays out the expected screen as rows of characters, with a parallel set of rows holding the
 * colour letters. ClockPicture starts from framed blank rows, replaces the first and the last with
 * the title and hint bars, then stamps the big digits and the date over the blanks. Positions are
 * fixed numbers, so the widths of the font and of the two bar texts must go on adding up to 80
 * columns.
 */
#include "clock_picture.h"

#include <array>
#include <stdexcept>

namespace zendrivo::testing {

namespace {

constexpr int kGlyphCount = 11;
// The colon stands right after the ten digits, so a digit's value is its own index in a font row.
constexpr int kColon = 10;
constexpr int kGlyphRows = 14;

// The big-digit font, one line per glyph row, the glyphs 0-9 and the colon
// side by side: '#' a full block, '.' a space.
// clang-format off
constexpr std::array<std::array<std::string_view, kGlyphCount>, kGlyphRows> kFont = {{
    {"..######..", "...##...", "..#####..", "##########", "......##..", "##########", "...#####..", "##########", "...####...", "...####...", "......"},
    {".########.", "..###...", ".#######.", "#########.", ".....###..", "##########", "..#######.", "##########", "..######..", "..######..", "......"},
    {"##......##", ".####...", "##.....##", "......##..", "....####..", "##........", ".##.....##", "........##", ".##....##.", ".##....##.", "......"},
    {"##......##", "##.##...", "##.....##", ".....##...", "...##.##..", "##........", "##........", ".......##.", "##......##", "##......##", "......"},
    {"##......##", "...##...", "##.....##", "....##....", "..##..##..", "########..", "##........", "......##..", "##......##", "##......##", "......"},
    {"##......##", "...##...", "......##.", "...###....", ".##...##..", "#########.", "##........", ".....##...", ".##....##.", ".##.....##", "......"},
    {"##......##", "...##...", ".....##..", ".....##...", "##....##..", "........##", "########..", "....##....", "..######..", "..########", "......"},
    {"##......##", "...##...", "....##...", "......###.", "##....##..", "........##", "#########.", "...##.....", "..##..##..", "...#######", "......"},
    {"##......##", "...##...", "....##...", "........##", "##########", "........##", "##......##", "..##......", ".##....##.", "........##", "..##.."},
    {"##......##", "...##...", "...##....", "........##", "##########", "........##", "##......##", "..##......", "##......##", "........##", "..##.."},
    {"##......##", "...##...", "..##.....", "#.......##", "......##..", "##......##", "##......##", "..##......", "##......##", ".......###", "......"},
    {"##......##", "...##...", ".###.....", "##.....##.", "......##..", "###.....##", ".##....##.", "..##......", ".##....##.", "......###.", "..##.."},
    {".########.", "########", "#########", ".#######..", "......##..", ".########.", "..######..", "..##......", "..######..", "...#####..", "..##.."},
    {"..######..", "########", "#########", "..#####...", "......##..", "..######..", "...####...", "..##......", "...####...", ".#####....", "......"},
}};
// clang-format on

constexpr std::string_view kTitle =
    " Zendrivo              Eine Digitaluhr des Zendrivo-Teams, (c) 2026 ";
constexpr std::string_view kHint = "Beenden mit Esc-Taste ";

// Blanks become real spaces, because the text layer knows '#' only as a full block and a '.' would
// be read as a visible character.
std::string GlyphRow(int glyph, int row) {
  std::string text(kFont[static_cast<std::size_t>(row)][static_cast<std::size_t>(glyph)]);
  for (char& c : text) c = c == '.' ? ' ' : '#';
  return text;
}

// Throws before a stray character such as ':' could become an index outside the font.
int Digit(char c) {
  if (c < '0' || c > '9') throw std::invalid_argument("not a digit");
  return c - '0';
}

// Overwrites in place, with columns counted from 1. The text must end within the row, or the row
// grows past its 80 cells.
void Put(std::string& row, int column, std::string_view text) {
  row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
}

}  // namespace

Picture ClockPicture(std::string_view time, std::string_view date) {
  // Beyond the two lengths, only the six digits of the time are checked; its separators and the
  // date's characters are not looked at.
  if (time.size() != 8 || date.size() != 10) throw std::invalid_argument("time or date");
  Picture picture;
  picture.text.assign(kPictureRows, "#" + std::string(kPictureColumns - 2, ' ') + "#");
  // 3 blocks, 68 characters of title and 9 blocks make 80; the colour row below repeats the same
  // split.
  picture.text[0] = "###" + std::string(kTitle) + std::string(9, '#');
  picture.text[kPictureRows - 1] = std::string(29, '#') + std::string(kHint) + std::string(29, '#');

  const int digits[6] = {Digit(time[0]), Digit(time[1]), Digit(time[3]),
                         Digit(time[4]), Digit(time[6]), Digit(time[7])};
  for (int row = 0; row < kGlyphRows; ++row) {
    // Glyphs differ in width, so the line is joined piece by piece. At its widest it takes 6 * 10
    // for digits, 3 gaps and 2 * 6 for colons, 75 columns, which from column 4 ends at 78, inside
    // the frame.
    std::string pieces;
    for (int pair = 0; pair < 3; ++pair) {
      if (pair > 0) pieces += GlyphRow(kColon, row);
      pieces += GlyphRow(digits[2 * pair], row) + " " + GlyphRow(digits[2 * pair + 1], row);
    }
    // Index 5 is picture row 6, so the 14 glyph rows fill rows 6 to 19.
    Put(picture.text[static_cast<std::size_t>(row + 5)], 4, pieces);
  }
  Put(picture.text[21], 32, "Datum: " + std::string(date));

  // Digits, date and blanks share the one blue attribute, so only the frame and the two bars need
  // other letters.
  picture.colours.assign(kPictureRows, "r" + std::string(kPictureColumns - 2, 'b') + "r");
  picture.colours[0] = "rrr" + std::string(kTitle.size(), 'W') + std::string(9, 'r');
  picture.colours[kPictureRows - 1] =
      std::string(29, 'r') + std::string(kHint.size(), 'W') + std::string(29, 'r');
  return picture;
}

}  // namespace zendrivo::testing
