/*
 * Paints the fixed frame with its two texts, and writes the date line that changes with the time.
 * The date is taken apart by character position, so it must have the form "mm-dd-yyyy".
 */
#include "clock/decoration.h"

#include <string>

#include "clock/colours.h"
#include "clock/layout.h"

namespace zendrivo::clock {

// The texts are placed at fixed columns, so a change of length has to stop the build.
static_assert(kTitleBanner.size() == 68 && kTitleBanner.back() == ' ');
static_assert(kExitHint.size() == 22);

void PaintDecoration(console::Screen& screen) {
  const std::string block(1, static_cast<char>(console::kFullBlock));
  const std::string edge(console::kColumns, static_cast<char>(console::kFullBlock));
  screen.SetColour(kRed, kLightGrey);
  screen.MoveCursor(kBannerRow, 1);
  screen.WriteText(edge);
  // Only the two edge cells of these rows are written; the ground between them stays as it was
  // cleared.
  for (int row = kBannerRow + 1; row < kHintRow; ++row) {
    screen.MoveCursor(row, 1);
    screen.WriteText(block);
    screen.MoveCursor(row, console::kColumns);
    screen.WriteText(block);
  }
  screen.MoveCursor(kHintRow, 1);
  screen.WriteText(edge);
  // The texts replace cells of the finished edges, so they must come after them.
  screen.SetColour(kBrightWhite, kRed);
  screen.MoveCursor(kBannerRow, kBannerColumn);
  screen.WriteText(kTitleBanner);
  screen.MoveCursor(kHintRow, kHintColumn);
  screen.WriteText(kExitHint);
}

// "03-25-2026" becomes "Datum: 25.03.2026". WriteDateLine writes the same pieces to the screen, so
// the two must change together.
std::string DateLineText(std::string_view date) {
  std::string line = "Datum: ";
  line += date.substr(3, 2);
  line += '.';
  line += date.substr(0, 2);
  line += '.';
  line += date.substr(6, 4);
  return line;
}

std::string WriteDateLine(console::Screen& screen, console::ClockServices& clock) {
  // One reading for the whole line, so that it never mixes two dates.
  const std::string date = clock.ReadDateString();
  const std::string_view fields(date);
  screen.MoveCursor(kDateRow, kDateColumn);
  screen.WriteText("Datum: ");
  screen.WriteText(fields.substr(3, 2));
  screen.WriteText(".");
  screen.WriteText(fields.substr(0, 2));
  screen.WriteText(".");
  screen.WriteLine(fields.substr(6, 4));
  return DateLineText(date);
}

}  // namespace zendrivo::clock
