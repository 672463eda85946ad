/*
 * Runs programs as children in process groups of their own and uses them to drive a virtual X
 * server. Process, XDisplay and RunCommand start their children through Spawn; the first two keep
 * the pid and end the group in their destructors, while RunCommand waits for the child and returns
 * its status. XDisplay::Start has to come first, since Screenshot and PressKey pass its display
 * number to import and xdotool in DISPLAY.
 */
#include "x_display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zendrivo::testing {

namespace {

using Clock = std::chrono::steady_clock;

// The pointers lead into the strings' own buffers, so `strings` must outlive the result and stay
// unchanged. The null at the end is how exec finds where the list stops.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The process's environment with `extra` set over it.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> result;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // Whole names are compared: an extra DISPLAY=:5 drops an inherited DISPLAY=:0, so the child
    // does not get both.
    for (const std::string& x : extra) replaced = replaced || x.substr(0, x.find('=')) == name;
    if (!replaced) result.push_back(entry);
  }
  result.insert(result.end(), extra.begin(), extra.end());
  return result;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            int stdout_fd) {
  std::vector<std::string> args = argv;
  std::vector<std::string> env = Environment(environment);
  // Built before the fork, so that the child need not build them itself: another thread could have
  // held the allocator's lock at that moment.
  auto arg_pointers = Pointers(args);
  auto env_pointers = Pointers(env);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setpgid(0, 0);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(stdout_fd >= 0 ? stdout_fd : null, 1);
    dup2(null, 2);
    execvpe(arg_pointers[0], arg_pointers.data(), env_pointers.data());
    // Reached only when the exec failed. _exit leaves out the exit handlers and buffered output
    // copied from the parent; 127 is the shell's status for a command not found.
    _exit(127);
  }
  // Set on both sides of the fork: whichever runs first, the group exists by the time Spawn
  // returns, so kill(-pid) can reach it.
  setpgid(pid, pid);
  return pid;
}

// Ends the process group, politely first.
void EndGroup(pid_t pid) {
  kill(-pid, SIGTERM);
  const auto until = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < until) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      kill(-pid, SIGKILL);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
    : pid_(Spawn(argv, environment, -1)) {}

Process::~Process() {
  if (!reaped_) {
    EndGroup(pid_);
  } else {
    kill(-pid_, SIGKILL);
  }
}

bool Process::Ended() {
  if (!reaped_ && waitpid(pid_, nullptr, WNOHANG) == pid_) reaped_ = true;
  return reaped_;
}

std::optional<XDisplay> XDisplay::Start(std::string& why) {
  const std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) {
    why = "Xvfb is not installed (Debian package xvfb)";
    return std::nullopt;
  }
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  // Xvfb picks a free display and writes its number to the descriptor.
  const pid_t server = Spawn(
      {xvfb, "-displayfd", "1", "-screen", "0", "1600x1200x24", "-nolisten", "tcp", "-noreset"}, {},
      pipe_fds[1]);
  // The parent's copy of the write end has to go, or the read below would never see the end of the
  // pipe when Xvfb dies without writing a number.
  close(pipe_fds[1]);
  std::string number;
  char c;
  while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipe_fds[0]);
  if (number.empty()) {
    EndGroup(server);
    why = "Xvfb did not start";
    return std::nullopt;
  }
  return XDisplay(std::stoi(number), server);
}

XDisplay::XDisplay(XDisplay&& other) noexcept : number_(other.number_), server_(other.server_) {
  // Start moves a temporary into the optional; without the -1 its destructor would end the server
  // just started.
  other.server_ = -1;
}

XDisplay::~XDisplay() {
  if (server_ > 0) EndGroup(server_);
}

Image XDisplay::Screenshot() const {
  const std::string path = "/tmp/zendrivo-emulators-" + std::to_string(getpid()) + ".ppm";
  if (RunCommand({"import", "-window", "root", "-depth", "8", "ppm:" + path}, {Variable()}) != 0) {
    throw std::runtime_error("import could not take a screenshot");
  }
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  Image image;
  int maximum = 0;
  in >> magic >> image.width >> image.height >> maximum;
  // Exactly one whitespace byte separates the header from the pixels. Skipping more could eat
  // pixels, since a value such as 0x20 is itself a space.
  in.get();
  if (magic != "P6" || maximum != 255) throw std::runtime_error("import wrote no 8-bit PPM");
  image.rgb.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
                   3);
  in.read(reinterpret_cast<char*>(image.rgb.data()),
          static_cast<std::streamsize>(image.rgb.size()));
  std::remove(path.c_str());
  if (!in) throw std::runtime_error("the screenshot is cut short");
  return image;
}

void XDisplay::PressKey(const std::string& keysym) const {
  if (RunCommand({"xdotool", "key", keysym}, {Variable()}) != 0) {
    throw std::runtime_error("xdotool could not type " + keysym);
  }
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline,
             std::chrono::milliseconds interval) {
  const auto until = Clock::now() + deadline;
  for (;;) {
    // Tried before the clock is looked at, so the condition is checked at least once, even with a
    // deadline of zero, and once more after the last sleep.
    if (condition()) return true;
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(interval);
  }
}

int RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  const pid_t pid = Spawn(argv, environment, -1);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream directories(path != nullptr ? path : "/usr/bin:/bin");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    const std::string candidate = directory + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

void SaveImage(const Image& image, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(image.rgb.data()),
            static_cast<std::streamsize>(image.rgb.size()));
}

}  // namespace zendrivo::testing
