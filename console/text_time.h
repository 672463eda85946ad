// The clock as text, for a window too small for the digits at half size,
// or for any window too small for the picture where the locale is not
// UTF-8: the time "hh:mm:ss" on one row and, where a row is left, the
// date under it, "Datum: dd.mm.yyyy" where it fits, else "dd.mm.yyyy",
// else nothing. Both stand centred in the window, in the date line's
// colours on the picture's ground; the window needs 8 columns.
#pragma once

#include <string_view>

#include "console/form_cells.h"
#include "console/screen.h"

namespace zendrivo::console {

// The text form of `cells`, which show `time`, in a window of `rows` x
// `columns`, at least 1 x 8. An empty time leaves its row out.
FormCells TextTime(const Cells& cells, std::string_view time, int rows, int columns);

}  // namespace zendrivo::console
