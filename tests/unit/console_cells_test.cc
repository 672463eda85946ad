#include "console/windows/console_cells.h"

#include <gtest/gtest.h>

#include <ios>
#include <vector>

#include "console/form_cells.h"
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
  EXPECT_EQ(ToConsoleCell(Cell{kFullBlock, 0x07}, false, 0x1E), (ConsoleCell{u' ', 0xE1}));
}

// The other forms' cells hold Unicode: the block elements of the half-size
// digits reach the console as they are, in their cell's colours, or in the
// plain ones; only the full block is reversed without colours.
TEST(ConsoleCellsTest, FormCellsKeepTheirCharactersAndColours) {
  const struct {
    FormCell cell;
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
    EXPECT_EQ(ToConsoleCell(c.cell, c.colours, 0x07), c.shown)
        << std::hex << static_cast<unsigned long>(c.cell.character) << " colours " << c.colours;
  }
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

FormCells Form(int top, int rows, int columns) {
  return FormCells::Blank(top, 1, rows, columns, AttributeFor(0, 7));
}

TEST(ConsoleCellsTest, WritesOnlyAFormsChangedRowsJoinedIntoBands) {
  const FormCells before = Form(2, 11, 40);
  EXPECT_EQ(FormBandsToWrite(&before, before), std::vector<RowBand>{});
  EXPECT_EQ(FormBandsToWrite(nullptr, before), (std::vector<RowBand>{{0, 2, 11}}));
  FormCells next = before;
  for (const int row : {1, 2, 3, 9}) next.at(row, 39).character = U'\u2580';
  EXPECT_EQ(FormBandsToWrite(&before, next), (std::vector<RowBand>{{1, 3, 3}, {9, 11, 1}}));
  // A form at another place or of another size is written whole.
  for (const FormCells& other : {Form(3, 11, 40), Form(2, 12, 40), Form(2, 11, 41)}) {
    EXPECT_EQ(FormBandsToWrite(&other, next), (std::vector<RowBand>{{0, 2, 11}}));
  }
  EXPECT_EQ(FormBandsToWrite(nullptr, FormCells{}), std::vector<RowBand>{});
}

// A large window's form goes out in writes of a bounded size, a row at
// least.
TEST(ConsoleCellsTest, AFormsBandsCarryAtMostTheCellsOfOneWrite) {
  const int columns = 1000;
  const int per_band = kMostCellsPerWrite / columns;
  const std::vector<RowBand> bands = FormBandsToWrite(nullptr, Form(0, 50, columns));
  int rows = 0;
  for (const RowBand& band : bands) {
    EXPECT_EQ(band.first_row, rows);
    EXPECT_EQ(band.window_row, rows);
    EXPECT_LE(band.count * columns, kMostCellsPerWrite);
    rows += band.count;
  }
  EXPECT_EQ(rows, 50);
  EXPECT_EQ(bands.size(), static_cast<std::size_t>((50 + per_band - 1) / per_band));
  EXPECT_EQ(FormBandsToWrite(nullptr, Form(0, 3, kMostCellsPerWrite + 1)),
            (std::vector<RowBand>{{0, 0, 1}, {1, 1, 1}, {2, 2, 1}}));
}

}  // namespace
}  // namespace zendrivo::console
