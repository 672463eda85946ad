// The big-digit font and the drawing of a time string in it.
//
// Eleven glyphs of fourteen rows: the digits 0-9 at their own index and the
// colon at index 10. Every row of a glyph has the glyph's width (10 columns;
// the 1 is 8, the 2 is 9, the colon 6) and holds only full blocks and
// spaces; the spaces are written like the blocks and blank what was there.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "clock/layout.h"
#include "console/screen.h"

namespace zendrivo::clock {

inline constexpr int kGlyphCount = 11;
inline constexpr int kGlyphRows = 14;
inline constexpr int kColonGlyph = 10;
inline constexpr auto kGlyphRowTextCount = static_cast<std::size_t>(kGlyphCount * kGlyphRows);

using GlyphTable = std::array<std::array<std::string, kGlyphRows>, kGlyphCount>;
// The fourteen rows of a time in the glyphs, code page 437, each its
// pieces one after the other: what the digit area shows from its left.
using DigitRows = std::array<std::string, kGlyphRows>;

// The font as stored: glyph 0 to 10, each from row 0 to 13, with '#' for a
// full block and '.' for a space.
extern const std::array<std::string_view, kGlyphRowTextCount> GlyphRowTexts;

// The table of glyph rows in screen characters (code 219 and spaces).
GlyphTable LoadGlyphTable();

// The rows of the six digits of an "hh:mm:ss" time string: a space inside
// each pair and a colon between pairs. A time string without digits where
// they belong is refused.
DigitRows DigitRowTexts(const GlyphTable& glyphs, std::string_view time);
// The same into `rows`, in the room they have: the clock makes them every
// second; a time string refused leaves them as they were.
void DigitRowTexts(const GlyphTable& glyphs, std::string_view time, DigitRows& rows);

// Draws the six digits of an "hh:mm:ss" time string into rows 6-19 from
// column 4 in the current colours: in each row its pieces follow each
// other with a space inside each pair and a colon between pairs, and the
// rest of columns 4-78 is blanked, as if the row were blanked first. Leaves the cursor on row 19 right of the last
// glyph. A time string without digits where they belong is refused.
void DrawDigitRows(console::Screen& screen, const GlyphTable& glyphs, std::string_view time);
// The same for rows made already.
void DrawDigitRows(console::Screen& screen, const DigitRows& rows);

}  // namespace zendrivo::clock
