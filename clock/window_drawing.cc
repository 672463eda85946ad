#include "clock/window_drawing.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "clock/half_size.h"
#include "clock/layout.h"
#include "clock/scaled_picture.h"
#include "clock/text_time.h"

namespace zendrivo::clock {

namespace {

// The grid's character for each code page 437 code, looked up once per
// cell: the time's rows are copied every second.
constexpr std::array<char16_t, 256> kGridCharacters = [] {
  std::array<char16_t, 256> table{};
  for (int code = 0; code < 256; ++code) {
    table[static_cast<std::size_t>(code)] =
        static_cast<char16_t>(console::CharacterOf(static_cast<unsigned char>(code)));
  }
  return table;
}();

// Copies columns `first` to `last` (from 1) of picture row `row` (from 1)
// to where `placement` puts them.
void CopyCells(const console::Screen& screen, const Placement& placement, int row, int first,
               int last, console::Grid& grid) {
  const int window_row = placement.rows[static_cast<std::size_t>(row - 1)];
  if (window_row == 0) return;
  const console::Cell* const from = &screen.at(row, 1);
  console::GridCell* const to = &grid.at(window_row - 1, placement.left);
  for (int column = first - 1; column < last; ++column) {
    to[column] =
        console::GridCell{kGridCharacters[from[column].character], from[column].attribute, 0};
  }
}

void CopyRow(const console::Screen& screen, const Placement& placement, int row,
             console::Grid& grid) {
  CopyCells(screen, placement, row, 1, console::kColumns, grid);
}

// The first character at which two rows differ, or the shorter's length:
// compared eight at a time, as most of a row stays the same.
std::size_t FirstDifference(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t at = 0;
  while (at + 8 <= common && std::memcmp(a.data() + at, b.data() + at, 8) == 0) at += 8;
  while (at < common && a[at] == b[at]) ++at;
  return at;
}

// `before`: the digit rows the grid shows, null when it is drawn whole.
void DrawPicture(const console::Screen& screen, const DigitRows& digits, const DigitRows* before,
                 const WindowFit& fit, console::Grid& grid) {
  const Placement& placement = fit.placement;
  if (before == nullptr) {
    for (int row = 1; row <= console::kRows; ++row) CopyRow(screen, placement, row, grid);
    for (int row = kDigitTopRow; row < kDigitTopRow + kDigitAreaRows; ++row) {
      const int first = placement.left + kDigitLeftColumn - 1;
      grid.Rewrite(placement.rows[static_cast<std::size_t>(row - 1)] - 1, first,
                   first + kDigitAreaColumns - 1);
    }
    const int first = placement.left + kDateColumn - 1;
    grid.Rewrite(placement.rows[kDateRow - 1] - 1, first, first + kDateLineLength - 1);
    grid.exit = ExitPosition(fit);
    return;
  }
  // Only the time's rows change from pass to pass, and of a digit row only
  // the cells from its first piece that changed: mostly the seconds'.
  for (std::size_t r = 0; r < kGlyphRows; ++r) {
    const std::string& now = digits[r];
    const std::string& then = (*before)[r];
    const std::size_t first = FirstDifference(now, then);
    if (first == now.size() && now.size() == then.size()) continue;
    const int from = std::min(kDigitAreaColumns, static_cast<int>(first));
    CopyCells(screen, placement, kDigitTopRow + static_cast<int>(r), kDigitLeftColumn + from,
              kDigitLeftColumn + kDigitAreaColumns - 1, grid);
  }
  CopyRow(screen, placement, kDateRow, grid);
}

}  // namespace

void WindowDrawing::Draw(const console::WindowShape& window, const console::Screen& screen,
                         const ClockFace& face, console::Grid& grid) {
  const bool whole = drawn_ != window || grid_ != &grid || grid.rows() != window.rows ||
                     grid.columns() != window.columns;
  if (whole) {
    form_ = ChooseForm(window.rows, window.columns,
                       FormOptions{window.block_elements, fill_, window.quadrants});
    fit_ = FitWindow(window.rows, window.columns);
    grid.Reset(window.rows, window.columns);
    drawn_ = window;
    grid_ = &grid;
  }
  switch (form_.kind) {
    case FormKind::kPicture:
      DrawPicture(screen, face.digits, whole ? nullptr : &digits_, fit_, grid);
      break;
    case FormKind::kScaled: DrawScaledPicture(face, form_.scale, whole, grid); break;
    case FormKind::kHalfSize: DrawHalfSize(face, form_.shape, whole, grid); break;
    case FormKind::kText: DrawTextTime(face, whole, grid); break;
    case FormKind::kNothing: break;
  }
  digits_ = face.digits;
}

}  // namespace zendrivo::clock
