// What a redraw costs in bytes written by careful writers, computed from
// the two screens a terminal shows, before and after the redraw.
//
// The careful writer of the changes is a model, not a lower bound: one
// cursor move per run of changed cells (the shorter of an absolute move and
// a forward move, none where the cursor already stands), the bytes of each
// changed cell's character, and a colour sequence only where a cell's
// colours differ from those of the cell written before it (the shortest
// one that sets them). A writer can beat it, for instance by writing a
// short run of unchanged cells again where that is cheaper than the move
// over them.
//
// The careful writer of given rows rewrites every cell of them, changed or
// not: one absolute move per row, then each cell as above, except that a
// space's foreground, which cannot be seen, is whatever is set, so that a
// space may be shown by turning the pen into or out of reverse video
// where that is shorter than setting its colour; and a run of spaces in
// one colour is erased (ECH) and moved past where that is shorter than the
// spaces.
#pragma once

#include <cstddef>
#include <vector>

#include "terminal_session.h"

namespace zendrivo::bench {

// Columns `first` to `last` of one screen row, all counted from 1.
struct RowSpan {
  int row;
  int first;
  int last;
};

std::size_t LeastRedrawBytes(const e2e::ScreenState& before, const e2e::ScreenState& after);

std::size_t RewriteBytes(const e2e::ScreenState& before, const e2e::ScreenState& after,
                         const std::vector<RowSpan>& spans);

// Bytes of the shortest absolute cursor move to `row`, `column`.
std::size_t AbsoluteMoveBytes(int row, int column);
// Bytes of the shortest forward move by `columns` (at least 1).
std::size_t ForwardMoveBytes(int columns);
// Bytes of the shortest colour sequence that turns `from` into `to`; 0 if
// they are the same.
std::size_t StyleChangeBytes(const e2e::Style& from, const e2e::Style& to);

}  // namespace zendrivo::bench
