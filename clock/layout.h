// Where every part of the clock stands in its 80 x 25 picture, and in what
// colours, each written once: the drawing of the picture, the placing of
// it in a window and the smaller and larger forms all take them from here.
//
// The picture: a frame of full blocks round the edge, the title banner
// over its top row and the exit hint over its bottom row, the digit area
// of rows 6-19, columns 4-78, the date line on row 22, and three gaps of
// blank rows: 2-5 above the digits, 20-21 between them and the date line,
// 23-24 under it.
#pragma once

#include <array>
#include <cstdint>

#include "clock/colours.h"
#include "console/screen.h"

namespace zendrivo::clock {

// Screen row of glyph row 0, and the first column of the digit area.
inline constexpr int kDigitTopRow = 6;
inline constexpr int kDigitLeftColumn = 4;
inline constexpr int kDigitAreaRows = 14;
// Columns 4-78: the span of the widest time.
inline constexpr int kDigitAreaColumns = 75;

inline constexpr int kBannerRow = 1;
inline constexpr int kBannerColumn = 4;
inline constexpr int kHintRow = console::kRows;
inline constexpr int kHintColumn = 30;

// "Datum: dd.mm.yyyy", 17 characters.
inline constexpr int kDateRow = 22;
inline constexpr int kDateColumn = 32;
inline constexpr int kDateLineLength = 17;

// Where the cursor rests between frames and at the end: column 1 of the
// row under the date line.
inline constexpr int kExitRow = kDateRow + 1;

inline constexpr std::uint8_t kGroundAttribute = console::AttributeFor(kBlue, kLightGrey);
inline constexpr std::uint8_t kTimeAttribute = console::AttributeFor(kBlue, kLightGrey);
inline constexpr std::uint8_t kFrameAttribute = console::AttributeFor(kRed, kLightGrey);
inline constexpr std::uint8_t kBannerAttribute = console::AttributeFor(kBrightWhite, kRed);

// The picture's blank spacer rows, from the top.
struct Gap {
  int first;
  int size;
};
inline constexpr std::array<Gap, 3> kGaps = {{
    {kBannerRow + 1, kDigitTopRow - kBannerRow - 1},
    {kDigitTopRow + kDigitAreaRows, kDateRow - kDigitTopRow - kDigitAreaRows},
    {kDateRow + 1, kHintRow - kDateRow - 1},
}};

}  // namespace zendrivo::clock
