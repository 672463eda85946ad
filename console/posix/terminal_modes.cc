#include "console/posix/terminal_modes.h"

namespace zendrivo::console {

std::string EnterScreenModesText() {
  std::string text;
  for (const ScreenMode& mode : kScreenModes) text += mode.set;
  return text;
}

std::string ResetScreenModesText() {
  std::string text;
  for (auto mode = kScreenModes.rbegin(); mode != kScreenModes.rend(); ++mode) text += mode->reset;
  return text;
}

termios RunningSettings(const termios& saved) {
  termios running = saved;
  for (const SettingsChange& change : kSettingsChanges) {
    running.*change.field = (running.*change.field & ~change.cleared) | change.set;
  }
  running.c_cc[VMIN] = 1;
  running.c_cc[VTIME] = 0;
  return running;
}

}  // namespace zendrivo::console
