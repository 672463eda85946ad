/*
 * Checks, by tables of cases, what DetectCapabilities makes of a terminal's environment variables
 * and which palette entry NearestPaletteEntry picks for a colour. The environment tests set just
 * the variables a case needs and compare what is detected; the colour tests share PaletteCase and
 * check kPcColours as well. The failure messages print the inputs, because the cases carry no
 * names.
 */
#include "console/capabilities.h"

#include <gtest/gtest.h>

namespace zendrivo::console {
namespace {

struct EnvironmentCase {
  TerminalEnvironment environment;
  Capabilities expected;
};

TEST(CapabilitiesTest, FromTheEnvironment) {
  using enum ColourDepth;
  // In `expected`, the second value goes with the locale's character set, the third is written
  // false only for dumb, and the fourth false only for screen; values left out keep their
  // defaults. COLORTERM counts only as truecolor or 24bit, so "yes" leaves tmux-256color at 256
  // colours, and vt220 has none even with truecolor. A monochrome suffix must end the name:
  // xterm-m256color keeps its palette. An empty LC_ALL is passed over for LC_CTYPE, but LC_ALL=C
  // hides a UTF-8 LANG.
  const EnvironmentCase cases[] = {
      {{.term = "xterm-256color", .colorterm = "truecolor"}, {kTrueColour, false}},
      {{.term = "xterm-256color", .colorterm = "24bit"}, {kTrueColour, false}},
      {{.term = "xterm", .colorterm = "truecolor"}, {kTrueColour, false}},
      {{.term = "xterm-256color"}, {kPalette256, false}},
      {{.term = "screen-256color"}, {kPalette256, false, true, false}},
      {{.term = "tmux-256color", .colorterm = "yes"}, {kPalette256, false}},
      {{.term = "xterm"}, {kAnsi16, false}},
      {{.term = "screen"}, {kAnsi16, false, true, false}},
      {{.term = "linux"}, {kAnsi16, false}},
      {{.term = "vt100"}, {kNone, false}},
      {{.term = "vt220", .colorterm = "truecolor"}, {kNone, false}},
      {{.term = "dumb"}, {kNone, false, false}},
      {{.term = "dumb", .colorterm = "truecolor", .lang = "C.UTF-8"}, {kNone, true, false}},
      {{}, {kNone, false}},
      // Monochrome variants.
      {{.term = "xterm-mono"}, {kNone, false}},
      {{.term = "linux-m"}, {kNone, false}},
      {{.term = "xterm-mono", .colorterm = "truecolor"}, {kNone, false}},
      {{.term = "xterm-m256color"}, {kPalette256, false}},
      // NO_COLOR set and not empty turns colours off, whatever it says.
      {{.term = "xterm-256color", .colorterm = "truecolor", .no_color = "1"}, {kNone, false}},
      {{.term = "xterm", .no_color = "0"}, {kNone, false}},
      {{.term = "xterm", .no_color = ""}, {kAnsi16, false}},
      {{.term = "xterm", .lang = "C.UTF-8", .no_color = "yes"}, {kNone, true}},
      // The locale's character set: LC_ALL, else LC_CTYPE, else LANG.
      {{.term = "xterm", .lang = "en_US.UTF-8"}, {kAnsi16, true}},
      {{.term = "xterm", .lang = "C.UTF-8"}, {kAnsi16, true}},
      {{.term = "xterm", .lang = "de_DE.utf8@euro"}, {kAnsi16, true}},
      {{.term = "xterm", .lc_ctype = "UTF-8", .lang = "C"}, {kAnsi16, true}},
      {{.term = "xterm", .lc_all = "", .lc_ctype = "de_DE.UTF-8"}, {kAnsi16, true}},
      {{.term = "xterm", .lc_all = "C", .lang = "en_US.UTF-8"}, {kAnsi16, false}},
      {{.term = "xterm", .lc_ctype = "POSIX", .lang = "en_US.UTF-8"}, {kAnsi16, false}},
      {{.term = "xterm", .lang = "C"}, {kAnsi16, false}},
      {{.term = "xterm", .lang = "de_DE.ISO-8859-1"}, {kAnsi16, false}},
      {{.term = "xterm", .lang = "en_US.UTF-16"}, {kAnsi16, false}},
      {{.term = "vt100", .lang = "en_US.UTF-8"}, {kNone, true}},
  };
  for (const auto& [environment, expected] : cases) {
    // The whole struct is compared, so a case also fails when a value it left to its default comes
    // out different.
    const Capabilities found = DetectCapabilities(environment);
    EXPECT_EQ(found, expected) << "TERM=" << environment.term
                               << " COLORTERM=" << environment.colorterm
                               << " LC_ALL=" << environment.lc_all
                               << " LC_CTYPE=" << environment.lc_ctype
                               << " LANG=" << environment.lang
                               << " NO_COLOR=" << environment.no_color;
  }
}

// GNU screen drops 24-bit colour but passes COLORTERM on from the terminal
// it runs in, and erases in the default colours; tmux converts colours
// itself, whatever TERM it gives, and erases in the colour set.
TEST(CapabilitiesTest, GnuScreenHasNoTrueColourAndErasesInTheDefaultColours) {
  struct Case {
    TerminalEnvironment environment;
    ColourDepth expected;
    bool erases_in_colour;
  };
  using enum ColourDepth;
  constexpr std::string_view kSty = "4242.pts-0.host";
  constexpr std::string_view kTmux = "/tmp/tmux-0/default,4711,0";
  // STY counts only when TERM names screen, and then it wins over TMUX. With TMUX alone the same
  // TERM means tmux and keeps true colour. Where true colour is refused, TERM sets the depth:
  // screen.xterm-256color falls to 256 colours, screen.linux to 16. In the last case NO_COLOR
  // takes the colours away, and erases_in_colour is still expected to be false.
  const Case cases[] = {
      // screen, known by STY, or by its TERM without TMUX.
      {{.term = "screen", .colorterm = "truecolor", .sty = kSty}, kAnsi16, false},
      {{.term = "screen-256color", .colorterm = "truecolor", .sty = kSty}, kPalette256, false},
      {{.term = "screen.xterm-256color", .colorterm = "24bit", .sty = kSty}, kPalette256, false},
      {{.term = "screen-256color", .colorterm = "truecolor"}, kPalette256, false},
      {{.term = "screen", .colorterm = "24bit"}, kAnsi16, false},
      {{.term = "screen.linux", .colorterm = "truecolor"}, kAnsi16, false},
      // screen run inside tmux: TMUX inherited, STY its own.
      {{.term = "screen-256color", .colorterm = "truecolor", .tmux = kTmux, .sty = kSty},
       kPalette256,
       false},
      // tmux, which may call itself "screen".
      {{.term = "screen-256color", .colorterm = "truecolor", .tmux = kTmux}, kTrueColour, true},
      {{.term = "screen", .colorterm = "truecolor", .tmux = kTmux}, kTrueColour, true},
      {{.term = "tmux-256color", .colorterm = "truecolor", .tmux = kTmux}, kTrueColour, true},
      {{.term = "tmux-256color", .tmux = kTmux}, kPalette256, true},
      // A STY left over in a terminal that is not screen changes nothing.
      {{.term = "xterm-256color", .colorterm = "truecolor", .sty = kSty}, kTrueColour, true},
      {{.term = "xterm-256color", .colorterm = "truecolor", .tmux = kTmux}, kTrueColour, true},
      // Monochrome and NO_COLOR still win.
      {{.term = "screen", .colorterm = "truecolor", .no_color = "1", .sty = kSty}, kNone, false},
  };
  for (const auto& [environment, expected, erases_in_colour] : cases) {
    const Capabilities detected = DetectCapabilities(environment);
    EXPECT_EQ(detected.colours, expected)
        << "TERM=" << environment.term << " COLORTERM=" << environment.colorterm
        << " TMUX=" << environment.tmux << " STY=" << environment.sty;
    EXPECT_EQ(detected.erases_in_colour, erases_in_colour)
        << "TERM=" << environment.term << " TMUX=" << environment.tmux
        << " STY=" << environment.sty;
  }
}

struct PaletteCase {
  Rgb rgb;
  int entry;
};

TEST(CapabilitiesTest, PcColoursAndTheirNearestPaletteEntries) {
  // The colour cube starts at entry 16 with the levels 0, 95, 135, 175, 215 and 255; an entry is
  // 16 + 36 * red + 6 * green + blue, in steps 0-5. For aa5500, 170 is nearest 175 (step 3) and 85
  // nearest 95 (step 1): 16 + 108 + 6 = 130. The grey ramp has 8 + 10 * k at entry 232 + k, so
  // aaaaaa goes to 168 at 248, nearer than the cube's 175. Black and white are expected in the
  // cube, not among entries 0-15, whose colours differ between terminals.
  const PaletteCase pc[16] = {
      {{0x00, 0x00, 0x00}, 16},  {{0x00, 0x00, 0xaa}, 19},  {{0x00, 0xaa, 0x00}, 34},
      {{0x00, 0xaa, 0xaa}, 37},  {{0xaa, 0x00, 0x00}, 124}, {{0xaa, 0x00, 0xaa}, 127},
      {{0xaa, 0x55, 0x00}, 130}, {{0xaa, 0xaa, 0xaa}, 248}, {{0x55, 0x55, 0x55}, 240},
      {{0x55, 0x55, 0xff}, 63},  {{0x55, 0xff, 0x55}, 83},  {{0x55, 0xff, 0xff}, 87},
      {{0xff, 0x55, 0x55}, 203}, {{0xff, 0x55, 0xff}, 207}, {{0xff, 0xff, 0x55}, 227},
      {{0xff, 0xff, 0xff}, 231},
  };
  for (std::size_t colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(kPcColours[colour], pc[colour].rgb) << "PC colour " << colour;
    // Looked up from the test's own value, so a wrong kPcColours entry fails only the check above.
    EXPECT_EQ(NearestPaletteEntry(pc[colour].rgb), pc[colour].entry) << "PC colour " << colour;
  }
}

TEST(CapabilitiesTest, NearestPaletteEntryOfOtherColours) {
  // 5f87af is exactly cube steps 1, 2 and 3: 16 + 36 + 12 + 3 = 67. 808080 is exactly ramp step
  // 12, 8 + 120 = 128, at 232 + 12 = 244. 010203 has a squared distance of 1 + 4 + 9 = 14 from
  // black but 49 + 36 + 25 = 110 from the ramp's 080808, so it goes to 16.
  const PaletteCase cases[] = {
      {{0x5f, 0x87, 0xaf}, 67},                              // cube
      {{0x08, 0x08, 0x08}, 232},                             // darkest grey of the ramp
      {{0x80, 0x80, 0x80}, 244}, {{0xee, 0xee, 0xee}, 255},  // lightest grey of the ramp
      {{0x01, 0x02, 0x03}, 16},  // nearer the cube's black than the ramp
      {{0xfe, 0xfd, 0xff}, 231},
  };
  for (const auto& [rgb, entry] : cases) {
    EXPECT_EQ(NearestPaletteEntry(rgb), entry)
        << int(rgb.red) << "," << int(rgb.green) << "," << int(rgb.blue);
  }
}

}  // namespace
}  // namespace zendrivo::console
