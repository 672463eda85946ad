#include "clock/window_drawing.h"

#include "clock/half_size.h"
#include "clock/layout.h"
#include "clock/scaled_picture.h"
#include "clock/text_time.h"

namespace zendrivo::clock {

namespace {

// Copies picture row `row` (from 1) to where `placement` puts it.
void CopyRow(const console::Screen& screen, const Placement& placement, int row,
             console::Grid& grid) {
  const int window_row = placement.rows[static_cast<std::size_t>(row - 1)];
  if (window_row == 0) return;
  console::GridCell* cell = &grid.at(window_row - 1, placement.left);
  for (int column = 1; column <= console::kColumns; ++column) {
    const console::Cell& from = screen.at(row, column);
    *cell++ = console::Coloured(console::CharacterOf(from.character), from.attribute);
  }
}

void DrawPicture(const console::Screen& screen, const WindowFit& fit, bool whole,
                 console::Grid& grid) {
  const Placement& placement = fit.placement;
  if (whole) {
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
  // Only the time's rows change from pass to pass.
  for (int row = kDigitTopRow; row < kDigitTopRow + kDigitAreaRows; ++row) {
    CopyRow(screen, placement, row, grid);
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
    case FormKind::kPicture: DrawPicture(screen, fit_, whole, grid); break;
    case FormKind::kScaled: DrawScaledPicture(face, form_.scale, whole, grid); break;
    case FormKind::kHalfSize: DrawHalfSize(face, form_.shape, whole, grid); break;
    case FormKind::kText: DrawTextTime(face, whole, grid); break;
    case FormKind::kNothing: break;
  }
}

}  // namespace zendrivo::clock
