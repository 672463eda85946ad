/*
 * Sets the time, the date and the hint as up to three centred rows, settling first which texts
 * fit, since the block's height and width follow from them. A whole pass lays the ground and the
 * hint; the time and the date are written on every pass.
 */
#include "clock/text_time.h"

#include <algorithm>
#include <string_view>

#include "clock/form_texts.h"
#include "clock/layout.h"

namespace zendrivo::clock {

void DrawTextTime(const ClockFace& face, bool whole, console::Grid& grid) {
  const int rows = grid.rows();
  const int columns = grid.columns();
  const std::string_view time = std::string_view(face.time).substr(
      0, static_cast<std::size_t>(columns));
  std::string_view date = face.date_line;
  // Keeps what follows the last space: below 17 columns "Datum: dd.mm.yyyy" shrinks to its
  // 10-character date, and below 10 the next line drops that too.
  if (static_cast<int>(date.size()) > columns) date = date.substr(date.rfind(' ') + 1);
  if (static_cast<int>(date.size()) > columns || rows < 2) date = {};
  const std::string_view hint = rows >= 3 && !date.empty() ? HintFor(columns) : std::string_view{};
  const int height = 1 + (date.empty() ? 0 : 1) + (hint.empty() ? 0 : 1);
  const int width =
      static_cast<int>(std::max({time.size(), date.size(), hint.size()}));
  const int top = std::max(0, (rows - height) / 2);
  const int left = (columns - width) / 2;
  if (whole) {
    for (int row = top; row < top + height; ++row) {
      grid.Fill(row, left, width, console::Coloured(U' ', kGroundAttribute));
    }
    for (int row = top; row < top + height - (hint.empty() ? 0 : 1); ++row) {
      grid.Rewrite(row, left, left + width - 1);
    }
    // A hint is chosen only beside a date, so its row is always the third.
    if (!hint.empty()) WriteCentred(grid, top + 2, left, width, hint, kBannerAttribute);
    grid.exit = console::WindowPosition{std::min(rows, top + height + 1), left + 1};
  }
  WriteCentred(grid, top, left, width, time, kTimeAttribute);
  if (!date.empty()) WriteCentred(grid, top + 1, left, width, date, kTimeAttribute);
}

}  // namespace zendrivo::clock
