#include "clock/command_line.h"

#include <algorithm>

namespace zendrivo::clock {

namespace {

constexpr std::string_view kUsage =
    "Usage: zendrivo [-f | --fill] [-h | --help | -V | --version]\n"
    "\n"
    "A full-screen digital clock for the text terminal: the time of day in\n"
    "large digits with the date under them, following the system clock\n"
    "second by second. The picture is 80 x 25; a window smaller than 80 x 20\n"
#ifdef _WIN32
    // The console holds UTF-16 whatever its code page: no locale decides.
    "shows the digits at half size (from 38 x 8) or the time as text. Esc\n"
    "ends it and leaves the last picture on the screen; every other key is\n"
    "ignored.\n"
#else
    "shows the digits at half size (from 38 x 8, in a UTF-8 locale) or the\n"
    "time as text. Esc ends it and leaves the last picture on the screen;\n"
    "every other key is ignored.\n"
#endif
    "\n"
    "Options:\n"
    "  -f, --fill     fill a large window: the digits scaled to the largest\n"
    "                 whole size that fits (twice from 156 x 37), the frame\n"
    "                 along the window's edge; without it the picture stays\n"
    "                 80 x 25, centred\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  Esc was pressed, or the redirected standard input came to its end\n"
#ifdef _WIN32
    // The console has no TERM, no locale's character set and the system's
    // time zone: NO_COLOR is all the Windows build reads.
    "  1  the console went away, a console call was refused, or the local\n"
    "     time could not be told\n"
    "  2  the command line was wrong\n"
    "\n"
    "Environment:\n"
    "  NO_COLOR                 set and not empty: no colours\n"
    "\n"
    "The local time zone is the system's own setting: TZ is not read.\n";
#else
    "  1  the terminal cannot place the cursor (TERM=dumb), is not the\n"
    "     controlling terminal (setsid) or went away, standard output could\n"
    "     not be written, or a console call was refused\n"
    "  2  the command line was wrong\n"
    "\n"
    "Environment:\n"
    "  TERM, COLORTERM          what the terminal can show\n"
    "  STY, TMUX                inside GNU screen: no 24-bit colour\n"
    "  NO_COLOR                 set and not empty: no colours\n"
    "  LC_ALL, LC_CTYPE, LANG   the locale's character set\n"
    "  TZ                       the local time zone\n";
#endif

// The length of the UTF-8 character that `text` starts with, or 0 where it
// starts with no valid one (a stray or cut sequence, an overlong form, a
// surrogate, beyond U+10FFFF).
std::size_t Utf8Length(std::string_view text) {
  const auto at = [text](std::size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
  };
  const unsigned lead = at(0);
  // The range the second byte must lie in, which rules out the overlong
  // forms, the surrogates and what lies beyond U+10FFFF.
  unsigned low = 0x80;
  unsigned high = 0xbf;
  std::size_t length = 0;
  if (lead < 0x80) return text.empty() ? 0 : 1;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xbf) return 0;
  }
  return length;
}

// Whether `character` is one a terminal may act on:
// C0, DEL and C1, the last as a byte or as a UTF-8 character (U+0080 to
// U+009F), since a terminal may take either for a control.
bool IsControl(std::string_view character) {
  const auto lead = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) return lead < 0x20 || lead == 0x7f;
  return lead == 0xc2 && static_cast<unsigned char>(character[1]) < 0xa0;
}

// The argument as it can safely be shown on a terminal: a control could
// start an escape sequence there, and a byte that is no UTF-8 could be one
// in another character set, so each of their bytes is written as \xNN.
std::string Shown(std::string_view argument) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  while (!argument.empty()) {
    const std::size_t valid = Utf8Length(argument);
    const std::string_view character = argument.substr(0, std::max<std::size_t>(valid, 1));
    if (valid == 0 || IsControl(character)) {
      for (const char c : character) {
        const auto byte = static_cast<unsigned char>(c);
        shown += "\\x";
        shown.push_back(kHex[byte >> 4]);
        shown.push_back(kHex[byte & 0x0f]);
      }
    } else {
      shown += character;
    }
    argument.remove_prefix(character.size());
  }
  return shown;
}

Command WrongUsage(std::string_view what, std::string_view argument) {
  return Command{CommandAction::kPrintError,
                 "zendrivo: " + std::string(what) + " '" + Shown(argument) +
                     "'\nTry 'zendrivo --help' for more information.\n",
                 kUsageStatus};
}

// The long options; none of them takes a value.
bool IsLongOption(std::string_view name) {
  return name == "--fill" || name == "--help" || name == "--version";
}

}  // namespace

Command ParseCommandLine(const std::vector<std::string_view>& arguments) {
  const Command help{CommandAction::kPrintOutput, std::string(kUsage), 0};
  const Command version{CommandAction::kPrintOutput, "zendrivo " ZENDRIVO_VERSION "\n", 0};
  Command run;
  bool options_ended = false;
  for (const std::string_view argument : arguments) {
    const bool option = !options_ended && argument.size() > 1 && argument.front() == '-';
    if (!option) return WrongUsage("unexpected argument", argument);
    if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help") {
      return help;
    } else if (argument == "--version") {
      return version;
    } else if (argument == "--fill") {
      run.fill = true;
    } else if (argument[1] == '-') {
      // "--fill=yes": the option is known, the value is what is wrong.
      const std::string_view name = argument.substr(0, argument.find('='));
      if (name.size() < argument.size() && IsLongOption(name)) {
        return WrongUsage("option '" + std::string(name) + "' takes no value:", argument);
      }
      return WrongUsage("unknown option", argument);
    } else {
      // Short options combine as getopt's do (-fh is -f -h): the first
      // letter that decides does.
      for (std::string_view letters = argument.substr(1); !letters.empty();
           letters.remove_prefix(1)) {
        const char letter = letters.front();
        if (letter == 'h') return help;
        if (letter == 'V') return version;
        if (letter != 'f') {
          // Shown as the whole character it starts, where it is one.
          const std::size_t length = std::max<std::size_t>(Utf8Length(letters), 1);
          std::string unknown(1, '-');
          unknown += letters.substr(0, length);
          return WrongUsage("unknown option", unknown);
        }
        run.fill = true;
      }
    }
  }
  return run;
}

}  // namespace zendrivo::clock
