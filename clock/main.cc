// Zendrivo: a full-screen digital clock for the text terminal.
#include <string_view>
#include <vector>

#include "clock/program.h"
#include "console/platform.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return zendrivo::clock::RunProgram(zendrivo::console::ThisPlatform(), arguments);
}
