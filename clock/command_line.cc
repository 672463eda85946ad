#include "clock/command_line.h"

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
    "  1  the terminal cannot place the cursor (TERM=dumb) or went away,\n"
    "     standard output could not be written, or a console call was refused\n"
    "  2  the command line was wrong\n"
    "\n"
    "Environment:\n"
    "  TERM, COLORTERM          what the terminal can show\n"
    "  STY, TMUX                inside GNU screen: no 24-bit colour\n"
    "  NO_COLOR                 set and not empty: no colours\n"
    "  LC_ALL, LC_CTYPE, LANG   the locale's character set\n"
    "  TZ                       the local time zone\n";
#endif

// The argument as it can safely be shown on a terminal: a control byte
// could start an escape sequence there, so it is written as \xNN.
std::string Shown(std::string_view argument) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      shown += "\\x";
      shown.push_back(kHex[byte >> 4]);
      shown.push_back(kHex[byte & 0x0f]);
    } else {
      shown.push_back(c);
    }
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
      for (const char letter : argument.substr(1)) {
        if (letter == 'h') return help;
        if (letter == 'V') return version;
        if (letter != 'f') return WrongUsage("unknown option", std::string{'-', letter});
        run.fill = true;
      }
    }
  }
  return run;
}

}  // namespace zendrivo::clock
