// The clock run on a pseudo-terminal of 80 x 25, measured from outside.
//
// Every byte the clock writes is recorded with the instants it was read from
// the terminal; the screens before and after each piece are found afterwards
// by playing the recording into a fresh emulator, so emulating costs the
// measured program nothing.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zendrivo::bench {

inline constexpr int kWindowColumns = 80;
inline constexpr int kWindowRows = 25;
// The terminal the clock is told it has, whatever the bench's own: the
// common 256-colour one, in a UTF-8 locale.
inline constexpr const char* kTerminalEnvironment[] = {"TERM=xterm-256color",
                                                       "COLORTERM=", "LC_ALL=C.UTF-8"};

// One redraw after the first picture, as the terminal received it.
struct Redraw {
  std::size_t bytes = 0;
  std::size_t least_bytes = 0;    // a careful writer's of the changed cells alone
  std::size_t rewrite_bytes = 0;  // a careful writer's of what the clock rewrites
  bool new_minute = false;        // the whole picture rewritten, not only the time
  double lateness_ms = 0;         // arrival after the half-second mark before it
};

// An idle stretch of a clock left running with no key pressed.
struct IdleRun {
  double seconds = 0;  // length of the measured stretch
  double cpu_ms_per_minute = 0;
  double wake_ups_per_second = 0;
  double bytes_per_minute = 0;
  double peak_resident_kib = 0;
  std::vector<Redraw> redraws;  // those within the stretch
};

// What a process left idle costs: the floor program, or a clock.
struct IdleCost {
  double cpu_ms_per_minute = 0;
  double wake_ups_per_second = 0;
  double peak_resident_kib = 0;
};

// A clock started, shown, and ended by Esc.
struct StartStopRun {
  double exec_to_picture_ms = 0;  // fork to the chunk that completes the first picture
  double esc_to_exit_ms = 0;      // the Esc written to the terminal to the child reaped
};

// A clock started by an interactive bash in the background
// (`zendrivo &`), left there, then brought forward by `fg`, which bash
// does without a SIGCONT to a job that is running.
struct BackgroundRun {
  double cpu_ms_per_minute = 0;  // while it waits in the background
  double fg_to_picture_ms = 0;   // "fg" typed to the chunk that completes the picture
};

// Runs `program` for `idle_seconds` (whole seconds) after its first picture
// and measures it. Throws std::runtime_error when the run goes wrong.
IdleRun MeasureIdle(const std::string& program, int idle_seconds);

// Runs the floor program `floor` for `idle_seconds` (whole seconds), with
// `bytes` per redraw, and measures it as MeasureIdle does the clock.
IdleCost MeasureFloor(const std::string& floor, int idle_seconds, std::size_t bytes);

// Starts `program`, waits for the complete picture, presses Esc away from
// any redraw and waits for the end. With `kitty_keyboard`, the terminal
// answers as one with the kitty keyboard protocol, and Esc is pressed once
// the program has pushed it. Throws std::runtime_error when the run goes
// wrong.
StartStopRun MeasureStartStop(const std::string& program, bool kitty_keyboard = false);

// Starts `program` from bash in the background, measures it there for
// `background_seconds`, then brings it forward after `phase` (0 to 1) of a
// second more and waits for the picture. Throws std::runtime_error when
// the run goes wrong, or skips it where bash is not installed.
BackgroundRun MeasureBackground(const std::string& program, int background_seconds, double phase);

}  // namespace zendrivo::bench
