#include "clock/half_blocks.h"

#include <array>

namespace zendrivo::clock {

namespace {

// clang-format off
constexpr std::array<char32_t, 16> kQuarterBlocks = {
    U' ',      U'\u2598', U'\u259d', U'\u2580', U'\u2596', U'\u258c', U'\u259e', U'\u259b',
    U'\u2597', U'\u259a', U'\u2590', U'\u259c', U'\u2584', U'\u2599', U'\u259f', U'\u2588',
};
// clang-format on

// The digits and, under them, the date line.
bool Fits(HalfShape shape, int rows, int columns) {
  return rows >= HalfDigitRows(shape) + 1 && columns >= HalfDigitColumns(shape);
}

}  // namespace

std::optional<HalfShape> ChooseHalfShape(int rows, int columns, bool quadrants) {
  if (quadrants) {
    if (Fits(HalfShape::kQuarters, rows, columns)) return HalfShape::kQuarters;
    return std::nullopt;
  }
  // The half height keeps the digits' width and their row count at half
  // size; the half width needs twice the rows.
  if (Fits(HalfShape::kHalfHeight, rows, columns)) return HalfShape::kHalfHeight;
  if (Fits(HalfShape::kHalfWidth, rows, columns)) return HalfShape::kHalfWidth;
  return std::nullopt;
}

char32_t QuarterBlock(unsigned quarters) { return kQuarterBlocks[quarters & 15U]; }

}  // namespace zendrivo::clock
