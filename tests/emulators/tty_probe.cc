// Asks the terminal it runs in for its device attributes, its keyboard
// protocol flags and the cursor position, and writes every byte that came
// in, up to and including the cursor position report, to the file named by
// its argument. Whatever an earlier program left unread in the terminal's
// input comes first: the terminal answers in order.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// The cursor position report, ESC [ digits ; digits R, ends what is read.
bool EndsWithPositionReport(const std::string& bytes) {
  if (bytes.empty() || bytes.back() != 'R') return false;
  const auto start = bytes.rfind("\x1b[");
  if (start == std::string::npos) return false;
  bool digits = false;
  bool separator = false;
  for (std::size_t i = start + 2; i + 1 < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == ';' && !separator) {
      separator = true;
    } else {
      return false;
    }
  }
  return digits && separator;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tty_probe OUTPUT\n");
    return 2;
  }
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
  if (tty < 0) {
    std::perror("tty_probe: /dev/tty");
    return 1;
  }
  termios saved{};
  if (tcgetattr(tty, &saved) != 0) return 1;
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSADRAIN, not TCSAFLUSH: what is waiting in the input is the point.
  if (tcsetattr(tty, TCSADRAIN, &raw) != 0) return 1;
  // The cursor saved first: a terminal without the keyboard protocol may
  // take its query, CSI ? u, for CSI u, which restores the saved cursor.
  static const char kQueries[] =
      "\x1b"
      "7\x1b[?u\x1b[c\x1b[6n";
  const bool sent = write(tty, kQueries, sizeof kQueries - 1) == sizeof kQueries - 1;
  std::string bytes;
  // A terminal that answers nothing still lets the probe end.
  constexpr int kQuietLimitMs = 20'000;
  while (sent && !EndsWithPositionReport(bytes)) {
    pollfd entry{tty, POLLIN, 0};
    if (poll(&entry, 1, kQuietLimitMs) <= 0) break;
    char buffer[512];
    const ssize_t got = read(tty, buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  tcsetattr(tty, TCSADRAIN, &saved);
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  return EndsWithPositionReport(bytes) ? 0 : 1;
}
