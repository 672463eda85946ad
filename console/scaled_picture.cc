/*
 * Builds a window-sized form from the picture in layers: a blank ground, the frame repeated from
 * three sample cells, the two texts on it, then the enlarged digits and the date line. Later
 * layers overwrite earlier ones, so the texts on the frame must follow the frame. The result also
 * carries the cursor's resting place.
 */
#include "console/scaled_picture.h"

#include "console/picture_parts.h"

namespace zendrivo::console {

namespace {

void Centred(FormCells& form, int row, const PictureText& text) {
  // An odd remainder goes to the right: 5 characters in 10 columns start at column 2, counted from
  // 0.
  form.Write(row, (form.columns - static_cast<int>(text.text.size())) / 2, text.text,
             text.attribute);
}

}  // namespace

FormCells ScaledPicture(const Cells& cells, int rows, int columns, int scale) {
  FormCells form = FormCells::Blank(0, 0, rows, columns, GroundAttribute(cells));
  const FormCell top = FormCellOf(PictureCell(cells, 1, 1));
  const FormCell side = FormCellOf(PictureCell(cells, 2, 1));
  const FormCell bottom = FormCellOf(PictureCell(cells, kRows, 1));
  for (int column = 0; column < columns; ++column) {
    form.at(0, column) = top;
    form.at(rows - 1, column) = bottom;
  }
  for (int row = 1; row < rows - 1; ++row) {
    form.at(row, 0) = side;
    form.at(row, columns - 1) = side;
  }
  Centred(form, 0, OverFrame(cells, 1));
  Centred(form, rows - 1, OverFrame(cells, kRows));

  const int digit_rows = kDigitAreaRows * scale;
  // The digit rows, the gap and one row for the date.
  const int group = digit_rows + 2 * scale + 1;
  const int digits_top = 1 + (rows - 2 - group) / 2;
  const int digits_left = (columns - kDigitAreaColumns * scale) / 2;
  for (int row = 0; row < digit_rows; ++row) {
    for (int column = 0; column < kDigitAreaColumns * scale; ++column) {
      // The integer division repeats each source cell: at scale 3, rows 0-2 read the first digit
      // row and rows 3-5 the second.
      form.at(digits_top + row, digits_left + column) = FormCellOf(
          PictureCell(cells, kDigitAreaTop + row / scale, kDigitAreaLeft + column / scale));
    }
  }
  const int date_row = digits_top + group - 1;
  Centred(form, date_row, DateLine(cells));
  // date_row counts from 0 and the exit from 1, so adding 2 gives the row under the date: 30
  // becomes window row 32.
  form.exit = WindowPosition{date_row + 2, 1};
  return form;
}

}  // namespace zendrivo::console
