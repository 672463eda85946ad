// What the terminal can show, decided once at start-up from the environment
// the way terminal programs conventionally do, as a pure function of the
// environment's strings.
//
// Colour depth:
// - NO_COLOR set and not empty, or TERM empty, "dumb", a DEC VT ("vt100",
//   "vt220", ...) or a monochrome variant ("xterm-mono", "linux-m"): no
//   colours.
// - otherwise COLORTERM "truecolor" or "24bit": 24-bit colour, so the PC
//   colours are sent as their exact RGB values; but not inside GNU screen
//   (TERM "screen..." with STY set, or without TMUX, as tmux also calls
//   itself "screen"), which drops 24-bit colour and passes COLORTERM on
//   from the terminal it runs in: there the depth TERM names, below;
// - otherwise a TERM ending in "256color": the 256-colour palette, so each
//   PC colour becomes its nearest entry of the 6x6x6 cube or the grey ramp
//   (entries 16-255; 0-15 are whatever the user's theme makes them);
// - otherwise the 16 ANSI colours.
//
// Cursor addressing: every terminal but "dumb", which can only write on.
//
// Erasing in colour: an erase of characters (ECH) fills them with the
// background set, as in xterm, VTE, konsole, tmux and the Linux console;
// not inside GNU screen, which does so only with `defbce on`, off by
// default, and erases in the default colours.
//
// UTF-8: the locale's character set, from the first of LC_ALL, LC_CTYPE and
// LANG that is set and not empty, as the C library chooses it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zendrivo::console {

enum class ColourDepth { kNone, kAnsi16, kPalette256, kTrueColour };

struct Capabilities {
  ColourDepth colours = ColourDepth::kAnsi16;
  bool utf8 = false;
  bool cursor_addressing = true;
  bool erases_in_colour = true;
  friend bool operator==(const Capabilities&, const Capabilities&) = default;
};

// The environment variables the decision reads; unset is empty.
struct TerminalEnvironment {
  std::string_view term = {};
  std::string_view colorterm = {};
  std::string_view lc_all = {};
  std::string_view lc_ctype = {};
  std::string_view lang = {};
  std::string_view no_color = {};
  std::string_view tmux = {};
  std::string_view sty = {};
};

Capabilities DetectCapabilities(const TerminalEnvironment& environment);

// The process's own environment. The views point into it: use them before
// the environment changes.
TerminalEnvironment ProcessEnvironment();

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The 16 colours of the PC text screen, by PC colour number.
// clang-format off
inline constexpr std::array<Rgb, 16> kPcColours = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xaa}, {0x00, 0xaa, 0x00}, {0x00, 0xaa, 0xaa},
    {0xaa, 0x00, 0x00}, {0xaa, 0x00, 0xaa}, {0xaa, 0x55, 0x00}, {0xaa, 0xaa, 0xaa},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xff}, {0x55, 0xff, 0x55}, {0x55, 0xff, 0xff},
    {0xff, 0x55, 0x55}, {0xff, 0x55, 0xff}, {0xff, 0xff, 0x55}, {0xff, 0xff, 0xff},
}};
// clang-format on

// The entry 16-255 of the 256-colour palette nearest to `colour`.
int NearestPaletteEntry(Rgb colour);

}  // namespace zendrivo::console
