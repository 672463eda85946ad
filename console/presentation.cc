#include "console/presentation.h"

#include <algorithm>
#include <cstring>

namespace zendrivo::console {

void Presentation::Present(const Grid& grid) {
  if (latest_) {
    *latest_ = grid;
  } else {
    latest_ = grid;
  }
  presented_ = true;
  rewrite_owed_ = true;
}

void Presentation::PlaceWindow(const WindowGeometry& window) {
  if (window == window_) return;
  window_ = window;
  shown_whole_ = false;
}

void Presentation::Repaint() { shown_whole_ = false; }

void Presentation::Cut() { shown_whole_ = false; }

void Presentation::Refresh() { refresh_owed_ = true; }

std::optional<Frame> Presentation::NextFrame(Mending mending) {
  if (!latest_ || latest_->rows() != window_.rows || latest_->columns() != window_.columns) {
    return std::nullopt;
  }
  // After a frame the terminal was given all that differs: until a grid
  // comes or something is owed, nothing does. The display asks at every
  // wake-up.
  if (!presented_ && shown_whole_ && !rewrite_owed_ && !refresh_owed_) return std::nullopt;
  presented_ = false;
  const Grid& next = *latest_;
  const int rows = next.rows();
  const int columns = next.columns();
  const auto row_bytes = static_cast<std::size_t>(columns) * sizeof(GridCell);
  Frame frame;
  marks_.Reset(rows, columns);
  if (!shown_whole_) {
    frame.clear = true;
    if (drawn_ && (drawn_window_.top != window_.top || drawn_window_.left != window_.left)) {
      Region old = *drawn_;
      old.top -= window_.top;
      old.left -= window_.left;
      frame.blank = old;
    }
    drawn_ = Region{window_.top + 1, window_.left + 1, rows, columns};
    drawn_window_ = window_;
    // As the clear leaves it: all plain.
    shown_.Reset(rows, columns);
    shown_whole_ = true;
    rewrite_owed_ = false;
    refresh_owed_ = false;
  } else if (mending == Mending::kRewrite && refresh_owed_) {
    for (int row = 0; row < rows; ++row) marks_.MarkSpan(row, 0, columns - 1);
  }
  for (int row = 0; row < rows; ++row) {
    const GridCell* const shown = shown_.row(row);
    const GridCell* const cells = next.row(row);
    // Most rows stay as they were: one comparison of the whole row skips
    // them.
    if (std::memcmp(shown, cells, row_bytes) == 0) continue;
    // And most of a row that changed has kept its cells: compared eight
    // at a time, one by one only where some differ.
    constexpr int kBlock = 8;
    for (int first = 0; first < columns; first += kBlock) {
      const int end = std::min(columns, first + kBlock);
      if (end - first == kBlock &&
          std::memcmp(shown + first, cells + first, kBlock * sizeof(GridCell)) == 0) {
        continue;
      }
      for (int column = first; column < end; ++column) {
        if (!(shown[column] == cells[column])) marks_.Mark(row, column);
      }
    }
  }
  if (mending == Mending::kRewrite) {
    if (rewrite_owed_) {
      for (const RowSpan& span : next.rewrites()) marks_.MarkSpan(span.row, span.first, span.last);
    }
    rewrite_owed_ = false;
    refresh_owed_ = false;
  }
  if (!frame.clear && marks_.empty() && next.exit == exit_) return std::nullopt;
  // The terminal is given what the frame writes.
  for (int row = 0; row < rows; ++row) {
    const RowSpan& span = marks_.span(row);
    if (span.last < span.first) continue;
    std::copy(next.row(row) + span.first, next.row(row) + span.last + 1,
              &shown_.at(row, span.first));
  }
  shown_.exit = next.exit;
  exit_ = next.exit;
  frame.grid = &next;
  frame.written = &marks_;
  frame.exit = exit_;
  return frame;
}

std::optional<WindowPosition> Presentation::Exit() const {
  if (!shown_whole_) return std::nullopt;
  return exit_;
}

}  // namespace zendrivo::console
