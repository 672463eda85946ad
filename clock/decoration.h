// What stays put on the screen, and the date line under the digits.
#pragma once

#include <string>
#include <string_view>

#include "console/clock_services.h"
#include "console/screen.h"

namespace zendrivo::clock {

// 68 characters from row 1, column 4: " Zendrivo", 14 spaces and a
// 45-character attribution ending in a space.
inline constexpr std::string_view kTitleBanner =
    " Zendrivo              Eine Digitaluhr des Zendrivo-Teams, (c) 2026 ";
// 22 characters from row 25, column 30.
inline constexpr std::string_view kExitHint = "Beenden mit Esc-Taste ";

// The red frame of full blocks (4 on 7) round the screen, then the title
// banner and the exit hint over it in 15 on 4. Leaves the colours at 15 on 4.
void PaintDecoration(console::Screen& screen);

// The date line, "Datum: dd.mm.yyyy", of a date string "mm-dd-yyyy".
std::string DateLineText(std::string_view date);

// The date line on row 22 from column 32 in the current colours, from one
// reading of the date, ending with a line end: the cursor is left at row
// 23, column 1. Returns the line.
std::string WriteDateLine(console::Screen& screen, console::ClockServices& clock);

}  // namespace zendrivo::clock
