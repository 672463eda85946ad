// Which form of the clock a window shows, as a pure function of its size,
// what it can show and the options: the one place that decides it.
//
// - With --fill, in a window where the digits fit at twice their size or
//   more: the digits scaled to the largest whole factor that fits, with
//   the frame along the window's edge (kScaled). A window of more than
//   kMostScaledCells cells, which no screen shows, keeps the picture: its
//   form would cost memory and time out of all measure.
// - At least 80 x 20: the 80 x 25 picture, centred, or fitted into 20 to
//   24 rows as clock/window_fit.h says (kPicture).
// - Smaller, where the window shows block elements (the locale is UTF-8)
//   and has at least 38 columns and 8 rows: the digits at half size in
//   block elements, the date under them (kHalfSize). Where the font lacks
//   the quadrant blocks (the Windows console's), in the halves and the
//   full block only: at half height from 75 columns and 8 rows, else at
//   half width from 38 columns and 15 rows (clock/half_blocks.h).
// - Smaller still, or without block elements, from 8 columns: the time as
//   text, the date under it where a row is left (kText).
// - Narrower than that: nothing (kNothing).
#pragma once

#include "clock/half_blocks.h"

namespace zendrivo::clock {

enum class FormKind { kPicture, kScaled, kHalfSize, kText, kNothing };

struct FormOptions {
  bool utf8 = false;      // the window shows block elements (a UTF-8 locale)
  bool fill = false;      // --fill: a large window is filled with the digits
  bool quadrants = true;  // the font has the quadrant blocks U+2596-U+259F
  friend bool operator==(const FormOptions&, const FormOptions&) = default;
};

struct PictureForm {
  FormKind kind = FormKind::kPicture;
  int scale = 1;  // kScaled: each cell of the digit area is scale x scale cells
  HalfShape shape = HalfShape::kQuarters;  // kHalfSize: the block elements drawn in
  friend bool operator==(const PictureForm&, const PictureForm&) = default;
};
// The most cells of a window filled with --fill: 2048 x 512.
inline constexpr long long kMostScaledCells = 2048LL * 512LL;
// The fewest columns of the time as text, "hh:mm:ss".
inline constexpr int kTextFewestColumns = 8;

// The rows and columns the scaled form needs at `scale`: the digit area
// scale times its size, and round it the frame and at least two blank
// columns a side, one blank row over the digits, a gap of twice the scale
// under them, the date line and a blank row under it.
int ScaledRows(int scale);
int ScaledColumns(int scale);

PictureForm ChooseForm(int rows, int columns, const FormOptions& options);

}  // namespace zendrivo::clock
