// Comparing a terminal's settings, as the tests do before and after a run.
#pragma once

#include <termios.h>

#include <cstring>

namespace zendrivo::testing {

// Every field a program may change, the control characters and the speeds.
inline bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace zendrivo::testing
