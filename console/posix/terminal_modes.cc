/*
 * Derives the running settings from a copy of the saved ones, clearing flags before setting
 * others; unlisted flags stay.
 */
#include "console/posix/terminal_modes.h"

namespace zendrivo::console {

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
