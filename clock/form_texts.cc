/*
 * Picks the longest exit hint that a width holds, and centres texts in a span of columns.
 */
#include "clock/form_texts.h"

#include "clock/decoration.h"

namespace zendrivo::clock {

namespace {
// The hint without its trailing blank, and with one at either side.
constexpr std::string_view kHintAlone = kExitHint.substr(0, kExitHint.size() - 1);
constexpr std::string_view kHintPadded = " Beenden mit Esc-Taste ";
// Ties the second spelling of the hint to the first, so that they cannot drift apart.
static_assert(kHintPadded.substr(1, kHintAlone.size()) == kHintAlone);
}  // namespace

std::string_view HintFor(int columns) {
  if (columns >= static_cast<int>(kHintPadded.size())) return kHintPadded;
  if (columns >= static_cast<int>(kHintAlone.size())) return kHintAlone;
  return {};
}

void WriteCentred(console::Grid& grid, int row, int left, int columns, std::string_view text,
                  std::uint8_t attribute) {
  // An odd blank goes to the right: 23 characters in 38 columns start 7 after `left` and leave 8
  // behind them.
  grid.Write(row, left + (columns - static_cast<int>(text.size())) / 2, text, attribute);
}

}  // namespace zendrivo::clock
