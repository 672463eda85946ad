/*
 * Runs a program on a terminal that reads at a limited rate and works out which second its screen
 * shows by comparing the digit area with pictures drawn for candidate seconds. Both sides are
 * reduced to on/off cells in the same row and column order, so plain vector equality decides a
 * match. Sampling comes first; then Esc is sent, and the process and the screen are polled
 * separately, since output can still be on its way when the process is gone.
 */
#include "slow_link.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>
#include <ctime>

#include "clock_picture.h"
#include "clock_runs.h"
#include "terminal_session.h"

namespace zendrivo::bench {

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The digit rows' blocks of the picture for `second` (UTC), as the
// expected picture draws them.
std::vector<bool> DigitBlocks(std::time_t second) {
  tm parts{};
  gmtime_r(&second, &parts);
  char time[16];
  char date[16];
  std::strftime(time, sizeof time, "%H:%M:%S", &parts);
  std::strftime(date, sizeof date, "%d.%m.%Y", &parts);
  const testing::Picture picture = testing::ClockPicture(time, date);
  std::vector<bool> blocks;
  for (int row = 6; row <= 19; ++row) {
    for (int column = 4; column <= 78; ++column) {
      // Rows and columns count from 1 as on the screen, the picture's text from 0. The bounds must
      // stay those of ScreenBlocks, or no sample could match.
      blocks.push_back(picture.text[static_cast<std::size_t>(row - 1)]
                                   [static_cast<std::size_t>(column - 1)] == '#');
    }
  }
  return blocks;
}

// The digit rows' blocks on the screen: the cells whose ground differs
// from the picture's.
std::vector<bool> ScreenBlocks(const e2e::ScreenState& screen) {
  const auto paint = [&](int row, int column) {
    const e2e::Style& style = screen.at(row, column).style;
    // A reversed cell shows its foreground as the ground, so a block drawn as a reversed blank
    // counts like one with a coloured background.
    return style.reverse ? style.foreground : style.background;
  };
  // Row 2, column 2 lies inside the frame and above the digits, so it holds the plain ground.
  const int ground = paint(2, 2);
  std::vector<bool> blocks;
  for (int row = 6; row <= 19; ++row) {
    for (int column = 4; column <= 78; ++column) blocks.push_back(paint(row, column) != ground);
  }
  return blocks;
}

// Whether the process has ended (a zombie not yet reaped counts).
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pid_field;
  std::string name;
  char state = 'Z';
  stat >> pid_field >> name >> state;
  // Once the process is reaped its stat file is gone and the reads fail, which counts as ended.
  return !stat || state == 'Z' || state == 'X';
}

}  // namespace

SlowLinkRun MeasureSlowLink(const std::string& program, int rate, bool relay, int seconds,
                            int settle) {
  e2e::SessionOptions options;
  options.program = program;
  options.environment.assign(std::begin(kTerminalEnvironment), std::end(kTerminalEnvironment));
  // DigitBlocks draws its candidates in UTC, so the program must show UTC too.
  options.environment.push_back("TZ=UTC");
  options.read_rate = rate;
  options.relay = relay;
  e2e::TerminalSession session(options);
  const std::time_t start = std::time(nullptr);
  SlowLinkRun run;
  std::vector<double> behind;
  while (std::time(nullptr) < start + seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::time_t now_s = std::time(nullptr);
    if (now_s < start + settle) continue;
    timespec now{};
    // Taken before the screen is read, so that the time spent reading it is not counted as delay.
    clock_gettime(CLOCK_REALTIME, &now);
    const double now_real = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    const e2e::ScreenState screen = session.Screen();
    if (screen.rows != kWindowRows || screen.columns != kWindowColumns) continue;
    const std::vector<bool> shown = ScreenBlocks(screen);
    ++run.samples;
    // The clock shows the time rounded to the second: from the half-second
    // mark before it to the one after.
    for (int back = -1; back <= 60; ++back) {
      // Newest first: one second ahead is possible because the clock rounds up after the half
      // second. A screen more than 60 seconds behind stays unreadable.
      const std::time_t second = now_s - back;
      if (shown != DigitBlocks(second)) continue;
      ++run.readable;
      // Second 10 is past at 10.5, so seen at 12.75 it is 2.25 s behind; a second still current
      // gives a negative value, raised to 0.
      behind.push_back(std::max(0.0, now_real - (static_cast<double>(second) + 0.5)));
      break;
    }
  }
  if (!behind.empty()) {
    std::sort(behind.begin(), behind.end());
    run.worst_behind_s = behind.back();
    // For an even count this is the upper of the two middle values.
    run.median_behind_s = behind[behind.size() / 2];
  }
  const auto esc = Clock::now();
  session.PressEsc();
  bool exited = false;
  while (Since(esc) < 20'000) {
    if (!exited && Ended(session.pid())) {
      exited = true;
      run.esc_to_exit_ms = Since(esc);
    }
    if (session.Screen().cursor.visible) {
      // Overwritten on each pass until the process has ended too, so the restore is never reported
      // as earlier than the exit.
      run.esc_to_restore_ms = Since(esc);
      if (exited) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!exited || run.esc_to_restore_ms == 0) throw std::runtime_error("Esc did not end the clock");
  return run;
}

}  // namespace zendrivo::bench
