/*
 * Decides a window's form by trying the richest first and falling through to smaller ones, so the
 * order of the tests matters.
 */
#include "clock/forms.h"

#include "clock/layout.h"
#include "clock/window_fit.h"

namespace zendrivo::clock {

// At scale 2 this gives 2 + 1 + 28 + 4 + 1 + 1 = 37 rows, the figure the usage text names.
int ScaledRows(int scale) { return 2 + 1 + kDigitAreaRows * scale + 2 * scale + 1 + 1; }
int ScaledColumns(int scale) { return 2 + 4 + kDigitAreaColumns * scale; }

PictureForm ChooseForm(int rows, int columns, const FormOptions& options) {
  const bool picture_fits = rows >= kFewestRows && columns >= console::kColumns;
  if (options.fill && rows >= ScaledRows(2) && columns >= ScaledColumns(2) &&
      static_cast<long long>(rows) * columns <= kMostScaledCells) {
    // Scale 2 is known to fit here. Both sizes grow with the scale, so the first that does not fit
    // ends the search: 53 x 231 gives 3, 53 x 230 stays at 2.
    int scale = 2;
    while (rows >= ScaledRows(scale + 1) && columns >= ScaledColumns(scale + 1)) ++scale;
    return {FormKind::kScaled, scale};
  }
  if (picture_fits) return {FormKind::kPicture};
  if (options.utf8) {
    if (const auto shape = ChooseHalfShape(rows, columns, options.quadrants)) {
      return {FormKind::kHalfSize, 1, *shape};
    }
  }
  if (columns >= kTextFewestColumns && rows >= 1) return {FormKind::kText};
  return {FormKind::kNothing};
}

}  // namespace zendrivo::clock
