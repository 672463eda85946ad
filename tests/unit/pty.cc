/*
 * Opens both ends of a pseudo-terminal, sets window size and input mode before a test can use the
 * slave, and polls the master before each read of it.
 */
#include "pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace zendrivo::testing {

namespace {
// Bounds one poll; ReadUntil starts it anew for each chunk, so a steady writer can keep it going
// longer.
constexpr int kDeadlineMs = 5000;
}  // namespace

Pty::Pty(int rows, int columns) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
  if (slave_ < 0) throw std::runtime_error("no pseudo-terminal slave");
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
  termios settings{};
  tcgetattr(slave_, &settings);
  // Without line mode a single key is readable at once; without echo, typed bytes do not come back
  // in ReadUntil.
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  tcsetattr(slave_, TCSANOW, &settings);
}

Pty::~Pty() {
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void Pty::Type(const std::string& bytes) {
  if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("typing failed");
  }
}

std::string Pty::ReadUntil(const std::string& wanted) {
  // output_ keeps everything read so far, so text from an earlier call can satisfy a later one
  // without a read.
  while (output_.find(wanted) == std::string::npos && Readable(master_)) {
    char buffer[4096];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    output_.append(buffer, static_cast<std::size_t>(got));
  }
  return output_;
}

void Pty::HangUp() {
  close(master_);
  // Keeps the destructor from closing the descriptor again.
  master_ = -1;
}

bool Pty::Readable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, kDeadlineMs) > 0;
}

}  // namespace zendrivo::testing
