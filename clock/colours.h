// The colour numbers of the PC text screen the clock paints with, as
// SetColour takes them.
#pragma once

namespace zendrivo::clock {

inline constexpr int kBlue = 1;
inline constexpr int kRed = 4;
inline constexpr int kLightGrey = 7;
inline constexpr int kBrightWhite = 15;

}  // namespace zendrivo::clock
