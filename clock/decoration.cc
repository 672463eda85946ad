/*
 * Paints the parts of the screen that outlast a redraw of the digits, and the date under them. The
 * frame goes first because the banner and hint overwrite stretches of its top and bottom edges,
 * columns 4-71 and 30-51.
 */
#include "clock/decoration.h"

#include <string>

#include "clock/colours.h"

namespace zendrivo::clock {

static_assert(kTitleBanner.size() == 68 && kTitleBanner.back() == ' ');
static_assert(kExitHint.size() == 22);

void PaintDecoration(console::Screen& screen) {
  const std::string block(1, static_cast<char>(console::kFullBlock));
  const std::string edge(console::kColumns, static_cast<char>(console::kFullBlock));
  screen.SetColour(kRed, kLightGrey);
  screen.MoveCursor(1, 1);
  screen.WriteText(edge);
  for (int row = 2; row <= console::kRows - 1; ++row) {
    screen.MoveCursor(row, 1);
    screen.WriteText(block);
    screen.MoveCursor(row, console::kColumns);
    screen.WriteText(block);
  }
  screen.MoveCursor(console::kRows, 1);
  screen.WriteText(edge);
  screen.SetColour(kBrightWhite, kRed);
  screen.MoveCursor(1, 4);
  screen.WriteText(kTitleBanner);
  screen.MoveCursor(console::kRows, 30);
  screen.WriteText(kExitHint);
}

void WriteDateLine(console::Screen& screen, console::ClockServices& clock) {
  // One reading for the whole line, so that it never mixes two dates.
  const std::string date = clock.ReadDateString();
  // The date arrives as "mm-dd-yyyy", so day, month and year sit at offsets 3, 0 and 6:
  // "12-31-2026" is written as "31.12.2026". The views point into `date`, which must outlive them.
  const std::string_view fields(date);
  screen.MoveCursor(22, 32);
  screen.WriteText("Datum: ");
  screen.WriteText(fields.substr(3, 2));
  screen.WriteText(".");
  screen.WriteText(fields.substr(0, 2));
  screen.WriteText(".");
  screen.WriteLine(fields.substr(6, 4));
}

}  // namespace zendrivo::clock
