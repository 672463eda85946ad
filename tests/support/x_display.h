// A virtual X display (Xvfb) for the emulator tests and benchmark, the programs started
// on it, and screenshots of its screen.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zendrivo::testing {

// A program in a process group of its own, ended with its group.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  pid_t pid() const { return pid_; }
  // Whether it has ended by now.
  bool Ended();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // rows of width * 3 bytes
  std::uint32_t At(int x, int y) const {
    const auto* p = &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)) *
                         3];
    return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
  }
};

class XDisplay {
 public:
  // Starts Xvfb on a free display; nullopt, with `why`, where it cannot.
  static std::optional<XDisplay> Start(std::string& why);
  XDisplay(XDisplay&& other) noexcept;
  ~XDisplay();
  // DISPLAY=... for the environment of the programs shown on it.
  std::string Variable() const { return "DISPLAY=:" + std::to_string(number_); }
  // The whole screen; throws when it cannot be taken.
  Image Screenshot() const;
  // Types a key (an X keysym name) into the window under the pointer.
  void PressKey(const std::string& keysym) const;

 private:
  XDisplay(int number, pid_t server) : number_(number), server_(server) {}
  int number_;
  pid_t server_;
};

// Whether `condition` holds before `deadline` passes, looking again every
// `interval`.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline,
             std::chrono::milliseconds interval = std::chrono::milliseconds(200));

// The exit status of a command run to its end; -1 when it could not run.
int RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& environment);

// Where a program is found on PATH; empty when it is not.
std::string FindProgram(const std::string& name);

// Writes an image as a binary PPM file.
void SaveImage(const Image& image, const std::string& path);

}  // namespace zendrivo::testing
