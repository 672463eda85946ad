// Esc to exit in real emulators on a virtual X display, beside a control
// program that ends on its first key byte in the same emulator: the
// difference is what the program adds to the key's own way through X and
// the emulator.
//
//   zendrivo_emulator_bench PROGRAM CONTROL
//
// A script in the emulator runs the program once per line it reads from a
// FIFO and answers on another when the program has ended. The key is
// typed once the program's red shows on the screen and has had time to
// settle.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "x_display.h"

namespace {

using namespace zendrivo::testing;
using namespace std::chrono_literals;

constexpr int kRuns = 15;
constexpr std::uint32_t kRed = 0xaa0000;

double NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

bool ShowsRed(const XDisplay& display) {
  const Image image = display.Screenshot();
  for (int y = 0; y < image.height; y += 2) {
    for (int x = 0; x < image.width; x += 2) {
      if (image.At(x, y) == kRed) return true;
    }
  }
  return false;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Terminal {
  std::string name;
  std::vector<std::string> command;  // followed by "sh SCRIPT"
};

// The median milliseconds from typing Esc to the end of `program`.
double EscToExit(const XDisplay& display, const Terminal& terminal, const std::string& program,
                 const std::string& directory) {
  const std::string go = directory + "/go";
  const std::string done = directory + "/done";
  const std::string script = directory + "/run.sh";
  unlink(go.c_str());
  unlink(done.c_str());
  if (mkfifo(go.c_str(), 0600) != 0 || mkfifo(done.c_str(), 0600) != 0) {
    throw std::runtime_error("mkfifo failed in " + directory);
  }
  std::ofstream(script) << "export TERM=xterm-256color COLORTERM=truecolor LC_ALL=C.UTF-8\n"
                        << "exec 3<'" << go << "' 4>'" << done << "'\n"
                        << "while read line <&3; do\n"
                        << "  printf '\\033[0m\\033[2J\\033[H'\n"
                        << "  '" << program << "'\n"
                        << "  echo $? >&4\n"
                        << "done\n";
  std::vector<std::string> command = terminal.command;
  command.insert(command.end(), {"sh", script});
  Process emulator(command, {display.Variable()});
  // Opening blocks until the script opens its ends.
  const int go_fd = open(go.c_str(), O_WRONLY);
  const int done_fd = open(done.c_str(), O_RDONLY);
  std::vector<double> runs;
  RunCommand({"xdotool", "mousemove", "200", "100"}, {display.Variable()});
  for (int run = 0; run < kRuns; ++run) {
    if (write(go_fd, "\n", 1) != 1) throw std::runtime_error("the script stopped");
    if (!WaitFor([&] { return ShowsRed(display); }, 30s, 50ms)) {
      throw std::runtime_error(terminal.name + ": " + program + " showed nothing");
    }
    std::this_thread::sleep_for(500ms);
    const double pressed = NowMs();
    display.PressKey("Escape");
    char status[8];
    if (read(done_fd, status, sizeof status) <= 0) throw std::runtime_error("no end came");
    runs.push_back(NowMs() - pressed);
    if (status[0] != '0') throw std::runtime_error(program + " ended with status " + status[0]);
  }
  close(go_fd);
  close(done_fd);
  return Median(runs);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zendrivo_emulator_bench PROGRAM CONTROL\n");
    return 2;
  }
  std::string why;
  auto display = XDisplay::Start(why);
  if (!display) {
    std::fprintf(stderr, "zendrivo_emulator_bench: %s\n", why.c_str());
    return 1;
  }
  char directory_template[] = "/tmp/zendrivo-emulator-bench-XXXXXX";
  const char* directory = mkdtemp(directory_template);
  if (directory == nullptr) return 1;
  struct Figure {
    Terminal terminal;
    double target_ms;
  };
  const Figure figures[] = {
      {{"xterm", {"xterm", "-geometry", "80x25", "-e"}}, 60},
      {{"kitty",
        {"kitty", "--config", "NONE", "-o", "initial_window_width=80c", "-o",
         "initial_window_height=25c", "-o", "remember_window_size=no"}},
       5},
  };
  bool all_met = true;
  std::printf("%-36s %10s %10s %10s  %s\n", "figure", "program", "control", "beyond", "target");
  for (const Figure& figure : figures) {
    try {
      const double program = EscToExit(*display, figure.terminal, argv[1], directory);
      const double control = EscToExit(*display, figure.terminal, argv[2], directory);
      const double beyond = program - control;
      const bool met = beyond <= figure.target_ms;
      all_met = all_met && met;
      std::printf("%-36s %7.1f ms %7.1f ms %7.1f ms  <= %.0f ms beyond the control %s\n",
                  ("Esc to exit in a real " + figure.terminal.name).c_str(), program, control,
                  beyond, figure.target_ms, met ? "met" : "MISSED");
    } catch (const std::exception& error) {
      all_met = false;
      std::printf("%-36s failed: %s\n", ("Esc to exit in a real " + figure.terminal.name).c_str(),
                  error.what());
    }
  }
  RunCommand({"rm", "-rf", directory}, {});
  return all_met ? 0 : 1;
}
