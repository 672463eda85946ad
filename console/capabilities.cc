/*
 * Reads the terminal's environment variables and derives from them what may be sent to it, then
 * maps exact colours to the 256-colour palette for terminals limited to that. Detection works on
 * the strings it is handed, so it can be run on made-up environments; the process's own are
 * fetched separately.
 */
#include "console/capabilities.h"

#include <cstdlib>

namespace zendrivo::console {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digit after "vt" matters: "vt220" has no colours, while "vte-256color" passes this test and
// is judged by its ending.
bool HasNoColours(std::string_view term) {
  return term.empty() || term == "dumb" ||
         (term.size() > 2 && term.starts_with("vt") && IsDigit(term[2])) ||
         term.ends_with("-mono") || term.ends_with("-m");
}

// GNU screen sets STY in the shells it starts; tmux sets TMUX, and may
// still name itself with a "screen" TERM.
bool InsideGnuScreen(const TerminalEnvironment& environment) {
  return environment.term.starts_with("screen") &&
         (!environment.sty.empty() || environment.tmux.empty());
}

// "en_US.UTF-8@euro" has the character set "UTF-8"; a name without a dot
// ("UTF-8", as some systems set LC_CTYPE) is taken as one.
bool IsUtf8Locale(std::string_view locale) {
  if (const auto dot = locale.find('.'); dot != std::string_view::npos) {
    locale.remove_prefix(dot + 1);
  }
  locale = locale.substr(0, locale.find('@'));
  // Counts the letters of "utf8" matched so far, skipping '-' and '_' and ignoring case, so
  // "UTF-8" and "utf8" both match. A longer name fails inside the loop, a shorter or empty one at
  // the final comparison.
  std::string_view::size_type letters = 0;
  constexpr std::string_view kUtf8 = "utf8";
  for (const char c : locale) {
    if (c == '-' || c == '_') continue;
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (letters >= kUtf8.size() || lower != kUtf8[letters]) return false;
    ++letters;
  }
  return letters == kUtf8.size();
}

std::string_view Variable(const char* name) {
  // An unset variable gives a null pointer, from which a string_view must not be built.
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

int Square(int value) { return value * value; }

}  // namespace

Capabilities DetectCapabilities(const TerminalEnvironment& environment) {
  Capabilities capabilities;
  capabilities.erases_in_colour = !InsideGnuScreen(environment);
  if (!environment.no_color.empty() || HasNoColours(environment.term)) {
    capabilities.colours = ColourDepth::kNone;
  } else if ((environment.colorterm == "truecolor" || environment.colorterm == "24bit") &&
             !InsideGnuScreen(environment)) {
    capabilities.colours = ColourDepth::kTrueColour;
  } else if (environment.term.ends_with("256color")) {
    capabilities.colours = ColourDepth::kPalette256;
  }
  std::string_view locale = environment.lc_all;
  if (locale.empty()) locale = environment.lc_ctype;
  if (locale.empty()) locale = environment.lang;
  capabilities.utf8 = IsUtf8Locale(locale);
  capabilities.cursor_addressing = environment.term != "dumb";
  return capabilities;
}

TerminalEnvironment ProcessEnvironment() {
  return TerminalEnvironment{Variable("TERM"),     Variable("COLORTERM"), Variable("LC_ALL"),
                             Variable("LC_CTYPE"), Variable("LANG"),      Variable("NO_COLOR"),
                             Variable("TMUX"),     Variable("STY")};
}

// Compares the nearest cube colour with a grey near the mean, by squared distance. For (170, 85,
// 0) the cube offers (175, 95, 0) at distance 125 and the ramp grey 88 at 14477, so the result is
// 16 + 36 * 3 + 6 * 1 + 0 = 130.
int NearestPaletteEntry(Rgb colour) {
  // The cube's six levels per channel, and a grey ramp of 24 steps from 8.
  constexpr std::array<int, 6> kLevels = {0, 95, 135, 175, 215, 255};
  const auto nearest_level = [&](int value) {
    std::size_t best = 0;
    for (std::size_t k = 1; k < kLevels.size(); ++k) {
      if (Square(value - kLevels[k]) < Square(value - kLevels[best])) best = k;
    }
    return best;
  };
  const std::size_t red = nearest_level(colour.red);
  const std::size_t green = nearest_level(colour.green);
  const std::size_t blue = nearest_level(colour.blue);
  const int cube_distance = Square(colour.red - kLevels[red]) +
                            Square(colour.green - kLevels[green]) +
                            Square(colour.blue - kLevels[blue]);

  const int mean = (colour.red + colour.green + colour.blue) / 3;
  // Adding 5 rounds to the nearest step: a mean of 85 gives 82 / 10 = 8, grey 88. White would give
  // 25 and is held at 23, the last step.
  int step = (mean - 8 + 5) / 10;
  step = step < 0 ? 0 : step > 23 ? 23 : step;
  const int grey = 8 + 10 * step;
  const int grey_distance =
      Square(colour.red - grey) + Square(colour.green - grey) + Square(colour.blue - grey);

  // On equal distances the cube entry wins.
  if (grey_distance < cube_distance) return 232 + step;
  return static_cast<int>(16 + 36 * red + 6 * green + blue);
}

}  // namespace zendrivo::console
