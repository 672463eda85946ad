/*
 * Checks the table of block glyphs and how a time is drawn from it into rows 6 to 19 of the 80 by
 * 25 screen. Drawn gives a cleared screen with a time on it, which the tests read back as text,
 * blocks or cursor position. The expected columns rest on one layout: the picture starts at column
 * 4, glyphs keep their own widths, and one blank column parts the two digits of a pair.
 */
#include "clock/glyphs.h"

#include <gtest/gtest.h>

#include <string>

#include "picture.h"

namespace zendrivo::clock {
namespace {

using testing::TextRows;

TEST(GlyphsTest, TableHoldsOnlyBlocksAndSpacesAtEachGlyphsWidth) {
  const GlyphTable table = LoadGlyphTable();
  // Digits 0 to 9, then the colon; the narrower 1 and 2 are what makes a picture's width depend on
  // the time.
  const std::size_t widths[kGlyphCount] = {10, 8, 9, 10, 10, 10, 10, 10, 10, 10, 6};
  for (std::size_t g = 0; g < kGlyphCount; ++g) {
    for (std::size_t r = 0; r < kGlyphRows; ++r) {
      const std::string& row = table[g][r];
      EXPECT_EQ(row.size(), widths[g]) << "glyph " << g << " row " << r;
      // Braces make a set of two characters here; parentheses would read the space as a repeat
      // count.
      EXPECT_EQ(row.find_first_not_of(std::string{' ', static_cast<char>(console::kFullBlock)}),
                std::string::npos);
    }
  }
  // Text k of the stored font is row k mod 14 of glyph k div 14.
  EXPECT_EQ(GlyphRowTexts[0], "..######..");
  EXPECT_EQ(GlyphRowTexts[14 + 12], "########");
  // 148 is 14 * 10 + 8, row 8 of the colon; the loaded table holds the same row with spaces for
  // the dots and block bytes for the marks.
  EXPECT_EQ(GlyphRowTexts[148], "..##..");
  EXPECT_EQ(table[kColonGlyph][8], "  \xdb\xdb  ");
}

console::Screen Drawn(std::string_view time) {
  console::Screen screen;
  screen.SetColour(1, 7);
  screen.ClearScreen();
  DrawDigitRows(screen, LoadGlyphTable(), time);
  return screen;
}

// The last column of row 6..19 that holds a block, and the first.
std::pair<int, int> BlockSpan(const console::Screen& screen) {
  // Both start outside 1 to 80, so a screen without blocks gives a first column greater than the
  // last.
  int first = 81;
  int last = 0;
  for (int row = kDigitTopRow; row < kDigitTopRow + kGlyphRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      if (screen.at(row, column).character == console::kFullBlock) {
        first = std::min(first, column);
        last = std::max(last, column);
      }
    }
  }
  return {first, last};
}

TEST(GlyphsTest, PictureWidthFollowsTheDigits) {
  struct Case {
    const char* time;
    int last_column;  // where the rows end: the cursor stops right of it
  };
  // 00:00:00 takes six digits of 10, two colons of 6 and three gaps, 75 columns from 4 to 78; in
  // 11:11:11 each digit is 2 narrower, so it ends at 66.
  const Case cases[] = {
      {"00:00:00", 78}, {"00:00:01", 76}, {"09:59:59", 78}, {"10:00:00", 76},
      {"19:59:59", 76}, {"20:00:00", 77}, {"11:11:11", 66}, {"24:00:00", 77},
  };
  for (const Case& c : cases) {
    const console::Screen screen = Drawn(c.time);
    EXPECT_EQ(screen.cursor_row(), 19) << c.time;
    EXPECT_EQ(screen.cursor_column(), c.last_column + 1) << c.time;
    // Beyond the picture's right edge the digit area is blank.
    const auto rows = TextRows(screen);
    for (int row = 6; row <= 19; ++row) {
      EXPECT_EQ(
          rows[static_cast<std::size_t>(row - 1)].substr(static_cast<std::size_t>(c.last_column)),
          std::string(static_cast<std::size_t>(80 - c.last_column), ' '))
          << c.time << " row " << row;
    }
  }
}

TEST(GlyphsTest, PiecesOfMidnightStandInTheirColumns) {
  const auto rows = TextRows(Drawn("00:00:00"));
  // Bottom row of the 0 is "..######..": blocks from the piece's third column.
  const std::string& bottom = rows[18];
  for (const int piece_start : {4, 15, 31, 42, 58, 69}) {
    EXPECT_EQ(bottom.substr(static_cast<std::size_t>(piece_start - 1), 10), "  ######  ")
        << "piece at " << piece_start;
  }
  for (const int row : {14, 15, 17, 18}) {
    const std::string& text = rows[static_cast<std::size_t>(row - 1)];
    EXPECT_EQ(text.substr(24, 6), "  ##  ") << row;
    EXPECT_EQ(text.substr(51, 6), "  ##  ") << row;
  }
  const auto span = BlockSpan(Drawn("00:00:00"));
  EXPECT_EQ(span, std::make_pair(4, 78));
}

TEST(GlyphsTest, NarrowerHourMovesEveryLaterPieceLeft) {
  const auto before = TextRows(Drawn("09:59:59"));
  const auto after = TextRows(Drawn("10:00:00"));
  // The top row of the 0 is "..######..": the hour units start at 15, then 13.
  EXPECT_EQ(before[5].substr(14, 10), "   ####   ");  // the 9 from column 15
  EXPECT_EQ(after[5].substr(12, 10), "  ######  ");
  // The colon's blocks move from 27 to 25.
  EXPECT_EQ(after[13].substr(22, 6), "  ##  ");
  EXPECT_EQ(after[13].substr(66, 10), "##      ##");  // second units from 67
}

TEST(GlyphsTest, RedrawBlanksWhatTheWiderPictureLeft) {
  console::Screen screen = Drawn("00:00:00");
  const GlyphTable table = LoadGlyphTable();
  // The old picture reaches column 78 and the new one 66, so columns 67 to 78 must be blanked as
  // well.
  DrawDigitRows(screen, table, "11:11:11");
  EXPECT_EQ(TextRows(screen), TextRows(Drawn("11:11:11")));
  EXPECT_EQ(BlockSpan(screen).second, 66);
  EXPECT_EQ(screen.cursor_row(), 19);
  // Blanking must not decide where the cursor ends: it stands right of the narrower row, at 4 + 63
  // = 67.
  EXPECT_EQ(screen.cursor_column(),
            4 + static_cast<int>(DigitRowTexts(table, "11:11:11")[13].size()));
}

TEST(GlyphsTest, RowsMadeAgainInPlaceAreTheTimesOwn) {
  const GlyphTable table = LoadGlyphTable();
  DigitRows rows = DigitRowTexts(table, "00:00:00");
  DigitRowTexts(table, "11:11:11", rows);
  EXPECT_EQ(rows, DigitRowTexts(table, "11:11:11"));
  // The refusal must come before the first write to the rows, though the leading 1 is a valid
  // digit.
  EXPECT_THROW(DigitRowTexts(table, "1a:00:00", rows), console::RefusedCall);
  EXPECT_EQ(rows, DigitRowTexts(table, "11:11:11")) << "a refused time leaves them";
}

TEST(GlyphsTest, NothingOutsideTheDigitAreaIsWritten) {
  console::Screen screen;
  // The ground gets another ink than the digits, so a stray write shows in the attribute even
  // where it puts just a space.
  screen.SetColour(4, 7);
  screen.ClearScreen();
  screen.SetColour(1, 7);
  DrawDigitRows(screen, LoadGlyphTable(), "00:00:00");
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const bool inside = row >= 6 && row <= 19 && column >= 4 && column <= 78;
      EXPECT_EQ(screen.at(row, column).attribute,
                inside ? console::AttributeFor(1, 7) : console::AttributeFor(4, 7))
          << row << "," << column;
    }
  }
}

TEST(GlyphsTest, RefusesATimeStringWithoutDigits) {
  console::Screen screen;
  // The first time has the right length but holds a letter; the second has valid digits but lacks
  // the seconds.
  EXPECT_THROW(DrawDigitRows(screen, LoadGlyphTable(), "1a:00:00"), console::RefusedCall);
  EXPECT_THROW(DrawDigitRows(screen, LoadGlyphTable(), "10:00"), console::RefusedCall);
}

}  // namespace
}  // namespace zendrivo::clock
