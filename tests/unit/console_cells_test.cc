#include "console/windows/console_cells.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/window_fit.h"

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
    EXPECT_EQ(ToConsoleCell(c.cell, c.colours, 0x07), c.shown)
        << int{c.cell.character} << " colours " << c.colours;
  }
  // The console's own plain colours, whatever they are, swapped.
  EXPECT_EQ(ToConsoleCell({kFullBlock, 0x07}, false, 0x1E), (ConsoleCell{u' ', 0xE1}));
}

Cells Changed(Cells cells, const std::vector<int>& rows) {
  for (const int row : rows) cells[static_cast<std::size_t>(row * kColumns + 40)].character = 'x';
  return cells;
}

TEST(ConsoleCellsTest, WritesOnlyChangedRowsJoinedIntoBands) {
  const Cells before{};
  const Placement centred = FitWindow(30, 100).placement;
  EXPECT_EQ(BandsToWrite(&before, before, centred), std::vector<RowBand>{});
  EXPECT_EQ(BandsToWrite(nullptr, before, centred), (std::vector<RowBand>{{0, 2, 25}}));
  // The digit rows and the date line of a new second.
  std::vector<int> second;
  for (int row = 5; row <= 18; ++row) second.push_back(row);
  second.push_back(21);
  EXPECT_EQ(BandsToWrite(&before, Changed(before, second), centred),
            (std::vector<RowBand>{{5, 7, 14}, {21, 23, 1}}));
  EXPECT_EQ(BandsToWrite(&before, Changed(before, {0, 24}), centred),
            (std::vector<RowBand>{{0, 2, 1}, {24, 26, 1}}));
}

TEST(ConsoleCellsTest, BandsBreakWhereTheWindowLeavesRowsOut) {
  // 24 rows: one spacer row left out, at the end of the gap above the digits.
  EXPECT_EQ(BandsToWrite(nullptr, Cells{}, FitWindow(24, 80).placement),
            (std::vector<RowBand>{{0, 0, 4}, {5, 4, 20}}));
}

}  // namespace
}  // namespace zendrivo::console
