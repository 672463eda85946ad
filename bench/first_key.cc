// The control of the Esc benchmark in a real emulator: shows a red cell,
// takes the terminal raw and ends on its first key byte, so that what the
// key costs on its way through X and the emulator is measured alone.
#include <termios.h>
#include <unistd.h>

int main() {
  termios saved{};
  if (tcgetattr(0, &saved) != 0) return 1;
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(0, TCSANOW, &raw) != 0) return 1;
  static const char kShown[] = "\x1b[48;2;170;0;0m    \x1b[0m";
  if (write(1, kShown, sizeof kShown - 1) < 0) return 1;
  char byte;
  const ssize_t got = read(0, &byte, 1);
  tcsetattr(0, TCSANOW, &saved);
  return got == 1 ? 0 : 1;
}
