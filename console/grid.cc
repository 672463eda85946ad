/*
 * Cells and write marks lie row after row in flat vectors, indexed by row * columns + column. Grid
 * edits are clipped, while marks are taken as given and must already lie inside. Reset discards
 * earlier contents, so marking comes after it.
 */
#include "console/grid.h"

#include <algorithm>

namespace zendrivo::console {

Grid::Grid(int rows, int columns) { Reset(rows, columns); }

void Grid::Reset(int rows, int columns) {
  rows_ = std::max(0, rows);
  columns_ = rows_ > 0 ? std::max(0, columns) : 0;
  // Either size being zero makes both zero, so all empty grids have equal dimensions.
  if (columns_ == 0) rows_ = 0;
  cells_.assign(static_cast<std::size_t>(rows_ * columns_), GridCell{});
  rewrites_.clear();
  exit = WindowPosition{};
}

void Grid::Fill(int row, int column, int count, const GridCell& cell) {
  if (row < 0 || row >= rows_) return;
  const int first = std::max(0, column);
  // Column -2 with count 5 gives end 3, so columns 0 to 2 are filled.
  const int end = std::min(columns_, column + count);
  if (first >= end) return;
  std::fill(cells_.begin() + row * columns_ + first, cells_.begin() + row * columns_ + end, cell);
}

void Grid::Write(int row, int column, std::string_view text, std::uint8_t attribute) {
  if (row < 0 || row >= rows_) return;
  for (const char c : text) {
    if (column >= 0 && column < columns_) {
      at(row, column) = Coloured(CharacterOf(static_cast<unsigned char>(c)), attribute);
    }
    // Advances off the grid too: text starting at column -2 loses its first two characters.
    ++column;
  }
}

void Grid::Rewrite(int row, int first, int last) {
  if (row < 0 || row >= rows_) return;
  first = std::max(0, first);
  last = std::min(columns_ - 1, last);
  if (first > last) return;
  rewrites_.push_back(RowSpan{row, first, last});
}

void WriteMarks::Reset(int rows, int columns) {
  columns_ = columns;
  marks_.assign(static_cast<std::size_t>(rows * columns), 0);
  spans_.resize(static_cast<std::size_t>(rows));
  // resize keeps surviving spans, so each is emptied here.
  for (int row = 0; row < rows; ++row) spans_[static_cast<std::size_t>(row)] = RowSpan{row, 0, -1};
}

void WriteMarks::MarkSpan(int row, int first, int last) {
  if (first > last) return;
  std::fill(marks_.begin() + row * columns_ + first, marks_.begin() + row * columns_ + last + 1,
            std::uint8_t{1});
  RowSpan& span = spans_[static_cast<std::size_t>(row)];
  if (span.last < span.first) {
    span = RowSpan{row, first, last};
  } else {
    // Marking 2-3 then 8-9 gives span 2-9, though 4-7 stay unmarked.
    span.first = std::min(span.first, first);
    span.last = std::max(span.last, last);
  }
}

bool WriteMarks::empty() const {
  return std::all_of(spans_.begin(), spans_.end(),
                     [](const RowSpan& span) { return span.last < span.first; });
}

}  // namespace zendrivo::console
