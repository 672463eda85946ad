#include "console/windows/console_cells.h"

#include <gtest/gtest.h>

#include <ios>
#include <vector>

#include "console/grid.h"
#include "console/screen.h"

namespace zendrivo::console {
namespace {

TEST(ConsoleCellsTest, ShowsCodePage437AsItsUnicodeCharacters) {
  for (unsigned char code = ' '; code < 127; ++code) {
    EXPECT_EQ(Cp437ToUnicode(code), code) << "ASCII " << int{code};
  }
  EXPECT_EQ(Cp437ToUnicode(kFullBlock), u'\u2588');
  EXPECT_EQ(Cp437ToUnicode(0x80), u'\u00C7');
  EXPECT_EQ(Cp437ToUnicode(0xE1), u'\u00DF');
  EXPECT_EQ(Cp437ToUnicode(0xFF), u'\u00A0');
  // The PC draws symbols for the control codes: none reaches the console
  // as a control character.
  EXPECT_EQ(Cp437ToUnicode(0), u' ');
  EXPECT_EQ(Cp437ToUnicode(1), u'\u263A');
  EXPECT_EQ(Cp437ToUnicode(0x1B), u'\u2190');
  EXPECT_EQ(Cp437ToUnicode(0x7F), u'\u2302');
  for (int code = 0; code < 256; ++code) {
    const char16_t shown = Cp437ToUnicode(static_cast<unsigned char>(code));
    EXPECT_FALSE(shown < 0x20 || (shown >= 0x7F && shown < 0xA0)) << "code " << code;
  }
}

TEST(ConsoleCellsTest, TypedCharactersFindTheirCodes) {
  EXPECT_EQ(UnicodeToCp437(u'a'), 'a');
  EXPECT_EQ(UnicodeToCp437(u'\x1b'), 0x1B);
  EXPECT_EQ(UnicodeToCp437(u'\u00E4'), 0x84);          // a umlaut
  EXPECT_EQ(UnicodeToCp437(u'\u00DF'), 0xE1);          // sharp s
  EXPECT_EQ(UnicodeToCp437(u'\u20AC'), std::nullopt);  // euro sign
  for (int code = 0x80; code < 256; ++code) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<unsigned char>(code))), code);
  }
}

TEST(ConsoleCellsTest, AttributeKeepsColoursAndDropsBlink) {
  EXPECT_EQ(ConsoleAttribute(AttributeFor(1, 7)), 0x71);
  EXPECT_EQ(ConsoleAttribute(AttributeFor(15, 4)), 0x4F);
  // Blinking blue on light grey would be blue on bright white.
  EXPECT_EQ(ConsoleAttribute(AttributeFor(17, 7)), 0x71);
}

TEST(ConsoleCellsTest, WithoutColoursBlocksAreReversedAndAllElsePlain) {
  const struct {
    Cell cell;
    bool colours;
    ConsoleCell shown;
  } cases[] = {
      {{kFullBlock, AttributeFor(4, 1)}, true, {u'\u2588', 0x14}},
      {{'Z', AttributeFor(14, 1)}, true, {u'Z', 0x1E}},
      {{kFullBlock, AttributeFor(4, 1)}, false, {u' ', 0x70}},
      {{kFullBlock, AttributeFor(20, 1)}, false, {u' ', 0x70}},  // blinking
      {{'Z', AttributeFor(14, 1)}, false, {u'Z', 0x07}},
      {{' ', AttributeFor(0, 4)}, false, {u' ', 0x07}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToConsoleCell(Coloured(CharacterOf(c.cell.character), c.cell.attribute), c.colours,
                            0x07),
              c.shown)
        << int{c.cell.character} << " colours " << c.colours;
  }
  // The console's own plain colours, whatever they are, swapped.
  EXPECT_EQ(ToConsoleCell(Coloured(kFullBlockCharacter, 0x07), false, 0x1E),
            (ConsoleCell{u' ', 0xE1}));
  // A plain cell is a blank in them, with colours or without.
  for (const bool colours : {true, false}) {
    EXPECT_EQ(ToConsoleCell(GridCell{}, colours, 0x1E), (ConsoleCell{u' ', 0x1E}));
  }
}

// The cells hold Unicode: the block elements of the half-size digits reach
// the console as they are, in their cell's colours, or in the plain ones;
// only the full block is reversed without colours.
TEST(ConsoleCellsTest, CellsKeepTheirCharactersAndColours) {
  const struct {
    struct {
      char32_t character;
      std::uint8_t attribute;
    } cell;
    bool colours;
    ConsoleCell shown;
  } cases[] = {
      {{U'\u2588', AttributeFor(4, 7)}, true, {u'\u2588', 0x74}},
      {{U'\u2580', AttributeFor(4, 7)}, true, {u'\u2580', 0x74}},  // upper half
      {{U'\u259F', AttributeFor(4, 7)}, true, {u'\u259F', 0x74}},  // last quadrant
      {{U'1', AttributeFor(14, 1)}, true, {u'1', 0x1E}},
      {{U':', AttributeFor(20, 1)}, true, {u':', 0x14}},  // blinking
      {{U'\u2588', AttributeFor(4, 7)}, false, {u' ', 0x70}},
      {{U'\u2584', AttributeFor(4, 7)}, false, {u'\u2584', 0x07}},
      {{U'1', AttributeFor(14, 1)}, false, {u'1', 0x07}},
      {{U' ', AttributeFor(0, 4)}, false, {u' ', 0x07}},
      // None the console could not hold in one cell.
      {{U'\x1b', 0x07}, true, {u'?', 0x07}},
      {{U'\n', 0x07}, false, {u'?', 0x07}},
      {{U'\x7f', 0x07}, true, {u'?', 0x07}},
      {{U'\x9b', 0x07}, true, {u'?', 0x07}},
      {{U'\U0001FB82', 0x07}, true, {u'?', 0x07}},
      {{char32_t{0xD800}, 0x07}, true, {u'?', 0x07}},
      {{U'\u00E4', 0x07}, true, {u'\u00E4', 0x07}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToConsoleCell(Coloured(c.cell.character, c.cell.attribute), c.colours, 0x07), c.shown)
        << std::hex << static_cast<unsigned long>(c.cell.character) << " colours " << c.colours;
  }
}

// Marks of a window `rows` x `columns`, these spans marked.
WriteMarks Marks(int rows, int columns, const std::vector<RowSpan>& spans) {
  WriteMarks marks;
  marks.Reset(rows, columns);
  for (const RowSpan& span : spans) marks.MarkSpan(span.row, span.first, span.last);
  return marks;
}

TEST(ConsoleCellsTest, WritesTheMarkedSpansJoinedIntoBands) {
  EXPECT_EQ(BandsToWrite(Marks(30, 100, {})), std::vector<RowBand>{});
  // The digit rows and the date line of a new second, in a picture
  // centred in 30 x 100.
  std::vector<RowSpan> second;
  for (int row = 7; row <= 20; ++row) second.push_back({row, 13, 87});
  second.push_back({23, 41, 57});
  EXPECT_EQ(BandsToWrite(Marks(30, 100, second)),
            (std::vector<RowBand>{{7, 14, 13, 75}, {23, 1, 41, 17}}));
  // Rows apart are written apart; consecutive ones across the widest.
  EXPECT_EQ(BandsToWrite(Marks(30, 100, {{0, 0, 99}, {2, 5, 5}, {3, 10, 20}, {4, 5, 12}})),
            (std::vector<RowBand>{{0, 1, 0, 100}, {2, 3, 5, 16}}));
}

// A large window goes out in writes of a bounded size, a row at least.
TEST(ConsoleCellsTest, BandsCarryAtMostTheCellsOfOneWrite) {
  const int columns = 1000;
  const int per_band = kMostCellsPerWrite / columns;
  std::vector<RowSpan> all;
  for (int row = 0; row < 50; ++row) all.push_back({row, 0, columns - 1});
  const std::vector<RowBand> bands = BandsToWrite(Marks(50, columns, all));
  int rows = 0;
  for (const RowBand& band : bands) {
    EXPECT_EQ(band.first_row, rows);
    EXPECT_EQ(band.columns, columns);
    EXPECT_LE(band.count * columns, kMostCellsPerWrite);
    rows += band.count;
  }
  EXPECT_EQ(rows, 50);
  EXPECT_EQ(bands.size(), static_cast<std::size_t>((50 + per_band - 1) / per_band));
  const int wide = kMostCellsPerWrite + 1;
  EXPECT_EQ(BandsToWrite(Marks(3, wide, {{0, 0, wide - 1}, {1, 0, wide - 1}, {2, 0, wide - 1}})),
            (std::vector<RowBand>{{0, 1, 0, wide}, {1, 1, 0, wide}, {2, 1, 0, wide}}));
}

}  // namespace
}  // namespace zendrivo::console
