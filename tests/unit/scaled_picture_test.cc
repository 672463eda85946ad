#include "clock/scaled_picture.h"

#include <gtest/gtest.h>

#include <string>

#include "clock/glyphs.h"
#include "clock_picture.h"
#include "picture.h"

namespace zendrivo::clock {

using console::Grid;
using console::kFullBlockCharacter;
using console::WindowPosition;
namespace {

std::string TextOf(const Grid& form, int row, int column, int count) {
  std::string text;
  for (int k = column; k < column + count; ++k) {
    const char32_t character = form.at(row, k).character;
    text.push_back(character == kFullBlockCharacter ? '#' : static_cast<char>(character));
  }
  return text;
}

TEST(ScaledPictureTest, FillsTheWindowWithTheDigitsScaled) {
  const testing::Picture picture = testing::ClockPicture("12:34:56", "07.03.2024");
  const ClockFace face{"12:34:56", DigitRowTexts(LoadGlyphTable(), "12:34:56"),
                       "Datum: 07.03.2024"};
  constexpr int kScale = 2;
  Grid form(50, 160);
  DrawScaledPicture(face, kScale, true, form);

  // The digit area, 150 x 28 cells, centred across; digits and date as a
  // group in the middle of the rows inside the frame.
  constexpr int kTop = 8;
  constexpr int kLeft = 5;
  for (int row = 0; row < 14 * kScale; ++row) {
    const std::string& source = picture.text[static_cast<std::size_t>(5 + row / kScale)];
    std::string wanted;
    for (int column = 3; column < 78; ++column) {
      wanted.append(kScale, source[static_cast<std::size_t>(column)]);
    }
    EXPECT_EQ(TextOf(form, kTop + row, kLeft, 75 * kScale), wanted) << "row " << row;
  }
  EXPECT_EQ(TextOf(form, kTop - 1, 1, 158), std::string(158, ' '));
  EXPECT_EQ(TextOf(form, kTop + 14 * kScale, 1, 158), std::string(158, ' '));
  EXPECT_EQ(TextOf(form, 40, 71, 17), "Datum: 07.03.2024");
  EXPECT_EQ(form.exit, (WindowPosition{42, 1}));

  // The frame along the window's edge, the banner and the hint centred on it.
  EXPECT_EQ(TextOf(form, 0, 0, 46), std::string(46, '#'));
  EXPECT_EQ(TextOf(form, 0, 46, 68),
            " Zendrivo              Eine Digitaluhr des Zendrivo-Teams, (c) 2026 ");
  EXPECT_EQ(TextOf(form, 0, 114, 46), std::string(46, '#'));
  EXPECT_EQ(TextOf(form, 49, 69, 22), "Beenden mit Esc-Taste ");
  EXPECT_EQ(form.at(49, 69).attribute, 0x4f);
  for (const int row : {1, 25, 48}) {
    EXPECT_EQ(TextOf(form, row, 0, 1) + TextOf(form, row, 159, 1), "##") << "row " << row;
    EXPECT_EQ(form.at(row, 0).attribute, 0x74);
  }
  EXPECT_EQ(form.at(kTop, kLeft + 150).attribute, 0x71) << "the ground";

  // Another time drawn over it leaves what a fresh drawing of it shows.
  const ClockFace later{"12:35:00", DigitRowTexts(LoadGlyphTable(), "12:35:00"),
                        "Datum: 08.03.2024"};
  DrawScaledPicture(later, kScale, false, form);
  Grid fresh(50, 160);
  DrawScaledPicture(later, kScale, true, fresh);
  EXPECT_EQ(form, fresh);
}

}  // namespace
}  // namespace zendrivo::clock
