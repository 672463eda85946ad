// What the command line asks of the program, as a pure function of its
// arguments. The clock takes no arguments; besides them it knows only
// -f/--fill, -h/--help and -V/--version (short options combine: -fh), and
// "--", which ends the options. The arguments are taken in order and the
// first that decides wins: a help or version request, or a wrong argument;
// -f decides nothing and runs the clock when nothing else decides.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zendrivo::clock {

enum class CommandAction {
  kRun,          // start the clock
  kPrintOutput,  // print `text` on standard output and exit with `status`
  kPrintError,   // print `text` on standard error and exit with `status`
};

// The exit status of a wrong command line.
inline constexpr int kUsageStatus = 2;

struct Command {
  CommandAction action = CommandAction::kRun;
  std::string text;  // whole lines, each ending in a line feed
  int status = 0;
  bool fill = false;  // kRun: a large window is filled with the digits
};

// `arguments` are those after the program's name.
Command ParseCommandLine(const std::vector<std::string_view>& arguments);

}  // namespace zendrivo::clock
