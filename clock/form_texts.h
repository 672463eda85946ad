// The texts the small forms write, centred in their part of the window.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/grid.h"

namespace zendrivo::clock {

// The exit hint as it fits `columns`: with a blank either side, or alone,
// or nothing.
std::string_view HintFor(int columns);

// Writes `text` (code page 437) centred in columns `left` to
// `left + columns - 1` of `row`, in `attribute`.
void WriteCentred(console::Grid& grid, int row, int left, int columns, std::string_view text,
                  std::uint8_t attribute);

}  // namespace zendrivo::clock
