/*
 * Chooses how the clock is shown in a window of a given size, trying the forms in a fixed order,
 * then draws the chosen one from the picture's cells. DrawForm does not check the fit again, so it
 * needs the size the form was chosen for.
 */
#include "console/picture_form.h"

#include "console/half_size.h"
#include "console/picture_parts.h"
#include "console/scaled_picture.h"
#include "console/text_time.h"
#include "console/window_fit.h"

namespace zendrivo::console {

// Comes to 16 * scale + 5: 37 rows at scale 2, 53 at scale 3.
int ScaledRows(int scale) { return 2 + 1 + kDigitAreaRows * scale + 2 * scale + 1 + 1; }
int ScaledColumns(int scale) { return 2 + 4 + kDigitAreaColumns * scale; }

PictureForm ChooseForm(int rows, int columns, const FormOptions& options) {
  const bool picture_fits = rows >= kFewestRows && columns >= kColumns;
  // The cap counts the window's cells, not the scaled picture's; the cast keeps their product from
  // overflowing int.
  if (options.fill && rows >= ScaledRows(2) && columns >= ScaledColumns(2) &&
      static_cast<long long>(rows) * columns <= kMostScaledCells) {
    // A 60 x 240 window gets scale 3 (53 x 231); scale 4 would need 69 rows.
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

FormCells DrawForm(const PictureForm& form, const Cells& cells, std::string_view time, int rows,
                   int columns) {
  switch (form.kind) {
    case FormKind::kScaled: return ScaledPicture(cells, rows, columns, form.scale);
    case FormKind::kHalfSize: return HalfSize(cells, rows, columns, form.shape);
    case FormKind::kText: return TextTime(cells, time, rows, columns);
    case FormKind::kNothing:
    case FormKind::kPicture: break;
  }
  // kPicture ends here too, with no cells drawn.
  FormCells nothing;
  nothing.exit = WindowPosition{1, 1};
  return nothing;
}

}  // namespace zendrivo::console
