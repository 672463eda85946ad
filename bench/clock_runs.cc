#include "clock_runs.h"

#include <signal.h>
#include <time.h>

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "process_stats.h"
#include "redraw_bytes.h"
#include "terminal_session.h"

namespace zendrivo::bench {

namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 5s;
// Chunks closer than this belong to one redraw; redraws are a second apart.
constexpr double kRedrawGap = 0.1;
// An Esc is pressed at least this long before the next redraw is due, so
// that the Esc timeout does not meet one.
constexpr double kEscClearance = 0.08;

// What the program writes on each redraw: all fourteen digit rows and the
// date line; at a new minute the whole picture.
const std::vector<RowSpan> kRedrawSpans = [] {
  std::vector<RowSpan> spans;
  for (int row = 6; row <= 19; ++row) spans.push_back(RowSpan{row, 4, 78});
  spans.push_back(RowSpan{22, 32, 48});
  return spans;
}();
const std::vector<RowSpan> kPictureSpans = [] {
  std::vector<RowSpan> spans;
  for (int row = 1; row <= kWindowRows; ++row) spans.push_back(RowSpan{row, 1, kWindowColumns});
  return spans;
}();

double Seconds(const timespec& instant) {
  return static_cast<double>(instant.tv_sec) + static_cast<double>(instant.tv_nsec) * 1e-9;
}

double Now(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return Seconds(now);
}

void SleepUntilRealtime(double seconds) {
  timespec until{};
  until.tv_sec = static_cast<time_t>(std::floor(seconds));
  until.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
  while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

// The latest half-second mark of the system clock at or before `seconds`.
double HalfSecondMarkBefore(double seconds) { return std::floor(seconds - 0.5) + 0.5; }

struct Chunk {
  std::string bytes;
  double monotonic;
  double realtime;
};

// The clock's output as it arrived; filled on the session's reader thread.
class Recording {
 public:
  void Add(const e2e::OutputChunk& chunk) {
    const std::lock_guard lock(mutex_);
    chunks_.push_back(
        Chunk{std::string(chunk.bytes), Seconds(chunk.monotonic), Seconds(chunk.realtime)});
  }
  std::vector<Chunk> Take() {
    const std::lock_guard lock(mutex_);
    return std::move(chunks_);
  }

 private:
  std::mutex mutex_;
  std::vector<Chunk> chunks_;
};

// Frame, banners, digits and date line are all there: the program writes
// them top to bottom, so the date line and the hint come last. Colours are
// compared with each other, not named, as they depend on the colour depth.
bool IsCompletePicture(const e2e::ScreenState& screen) {
  if (screen.rows != kWindowRows || screen.columns != kWindowColumns) return false;
  // The colour a cell shows as its ground, in or out of reverse video.
  const auto paint = [&](int row, int column) {
    const e2e::Style& style = screen.at(row, column).style;
    return style.reverse ? style.foreground : style.background;
  };
  const int frame = paint(1, 1);
  const int ground = paint(2, 2);
  if (frame == ground || paint(2, 80) != frame || paint(25, 80) != frame) {
    return false;
  }
  if (screen.RowText(1).find("Zendrivo") == std::string::npos) return false;
  if (screen.RowText(25).find("Beenden mit Esc-Taste") == std::string::npos) return false;
  const std::string date = screen.RowText(22).substr(31, 17);
  if (date.rfind("Datum: ", 0) != 0 || date[9] != '.' || date[12] != '.') return false;
  for (int row = 6; row <= 19; ++row) {
    for (int column = 4; column <= 78; ++column) {
      if (paint(row, column) != ground) return true;  // a digit's block
    }
  }
  return false;
}

e2e::SessionOptions ClockOptions(const std::string& program, Recording& recording) {
  e2e::SessionOptions options;
  options.program = program;
  options.columns = kWindowColumns;
  options.rows = kWindowRows;
  options.environment.assign(std::begin(kTerminalEnvironment), std::end(kTerminalEnvironment));
  options.on_output = [&recording](const e2e::OutputChunk& chunk) { recording.Add(chunk); };
  return options;
}

// The screens after each chunk, and the first chunk after which the
// picture is complete.
struct Replayed {
  std::vector<e2e::ScreenState> screens;  // screens[k]: after chunk k
  std::size_t first_picture = 0;
};

Replayed Replay(const std::vector<Chunk>& chunks) {
  Replayed result;
  e2e::ScreenReplay replay(kWindowColumns, kWindowRows);
  std::optional<std::size_t> first_picture;
  for (std::size_t k = 0; k < chunks.size(); ++k) {
    replay.Feed(chunks[k].bytes);
    result.screens.push_back(replay.Screen());
    if (!first_picture && IsCompletePicture(result.screens.back())) first_picture = k;
  }
  if (!first_picture) throw std::runtime_error("the output never shows the complete picture");
  result.first_picture = *first_picture;
  return result;
}

void AwaitPicture(e2e::TerminalSession& session) {
  if (session.WaitFor(IsCompletePicture, kDeadline)) return;
  std::ostringstream reason;
  if (const auto ending = session.WaitForExit(0ms)) {
    reason << "the program ended with " << *ending << " before a complete picture";
  } else {
    reason << "no complete picture within " << kDeadline.count() << " s";
  }
  throw std::runtime_error(reason.str());
}

// A stretch of a process left idle, and what it cost.
struct Stretch {
  double start_monotonic = 0;
  double end_monotonic = 0;
  std::optional<IdleCost> cost;  // none when /proc could not be read
};

// Leaves `pid` alone for `idle_seconds`, from one whole second to another:
// midway between redraws, so none is cut in two.
Stretch MeasureStretch(pid_t pid, int idle_seconds) {
  const double start = std::floor(Now(CLOCK_REALTIME)) + 1;
  SleepUntilRealtime(start);
  Stretch stretch;
  stretch.start_monotonic = Now(CLOCK_MONOTONIC);
  const auto first = SampleProcess(pid);
  SleepUntilRealtime(start + idle_seconds);
  stretch.end_monotonic = Now(CLOCK_MONOTONIC);
  const auto last = SampleProcess(pid);
  if (!first || !last) return stretch;
  const double per_second = 1 / (stretch.end_monotonic - stretch.start_monotonic);
  IdleCost cost;
  cost.cpu_ms_per_minute =
      static_cast<double>(last->cpu_nanoseconds - first->cpu_nanoseconds) * 1e-6 * 60 * per_second;
  cost.wake_ups_per_second =
      static_cast<double>(last->voluntary_switches - first->voluntary_switches) * per_second;
  cost.peak_resident_kib = static_cast<double>(last->peak_resident_kib);
  stretch.cost = cost;
  return stretch;
}

// The child of `parent` once it has one, within `deadline`.
std::optional<pid_t> ChildOf(pid_t parent, std::chrono::seconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < until) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream in(entry.path() / "stat");
      std::string stat;
      if (!std::getline(in, stat)) continue;
      // After the name, in parentheses: the state, then the parent's pid.
      std::istringstream rest(stat.substr(stat.rfind(") ") + 2));
      std::string state;
      pid_t ppid = 0;
      if (rest >> state >> ppid && ppid == parent) return static_cast<pid_t>(std::stoi(name));
    }
    std::this_thread::sleep_for(5ms);
  }
  return std::nullopt;
}

void EndByEsc(e2e::TerminalSession& session) {
  session.PressEsc();
  const auto ending = session.WaitForExit(kDeadline);
  if (!ending) throw std::runtime_error("the clock did not end on Esc");
  if (*ending != e2e::Ending::Exited(0)) {
    std::ostringstream reason;
    reason << "the clock ended on Esc with " << *ending;
    throw std::runtime_error(reason.str());
  }
}

}  // namespace

IdleRun MeasureIdle(const std::string& program, int idle_seconds) {
  Recording recording;
  e2e::TerminalSession session(ClockOptions(program, recording));
  AwaitPicture(session);
  const Stretch stretch = MeasureStretch(session.pid(), idle_seconds);
  EndByEsc(session);
  if (!stretch.cost) throw std::runtime_error("cannot read /proc for the clock");
  const double start_monotonic = stretch.start_monotonic;
  const double end_monotonic = stretch.end_monotonic;

  IdleRun run;
  run.seconds = end_monotonic - start_monotonic;
  const double per_second = 1 / run.seconds;
  run.cpu_ms_per_minute = stretch.cost->cpu_ms_per_minute;
  run.wake_ups_per_second = stretch.cost->wake_ups_per_second;
  run.peak_resident_kib = stretch.cost->peak_resident_kib;

  const std::vector<Chunk> chunks = recording.Take();
  const Replayed replayed = Replay(chunks);
  std::size_t bytes_in_stretch = 0;
  for (std::size_t k = replayed.first_picture + 1; k < chunks.size();) {
    std::size_t end = k + 1;
    while (end < chunks.size() && chunks[end].monotonic - chunks[end - 1].monotonic < kRedrawGap) {
      ++end;
    }
    const bool in_stretch =
        chunks[k].monotonic >= start_monotonic && chunks[k].monotonic < end_monotonic;
    if (in_stretch) {
      Redraw redraw;
      for (std::size_t j = k; j < end; ++j) redraw.bytes += chunks[j].bytes.size();
      const e2e::ScreenState& before = replayed.screens[k - 1];
      const e2e::ScreenState& after = replayed.screens[end - 1];
      redraw.least_bytes = LeastRedrawBytes(before, after);
      const double mark = HalfSecondMarkBefore(chunks[k].realtime);
      // The time shown, rounded from the mark: a new minute at hh:mm:00.
      redraw.new_minute = static_cast<long long>(std::llround(mark + 0.5)) % 60 == 0;
      redraw.rewrite_bytes =
          RewriteBytes(before, after, redraw.new_minute ? kPictureSpans : kRedrawSpans);
      redraw.lateness_ms = (chunks[k].realtime - mark) * 1e3;
      run.redraws.push_back(redraw);
      bytes_in_stretch += redraw.bytes;
    }
    k = end;
  }
  run.bytes_per_minute = static_cast<double>(bytes_in_stretch) * 60 * per_second;
  return run;
}

IdleCost MeasureFloor(const std::string& floor, int idle_seconds, std::size_t bytes) {
  e2e::SessionOptions options;
  options.program = floor;
  options.arguments = {std::to_string(bytes)};
  options.columns = kWindowColumns;
  options.rows = kWindowRows;
  options.environment.assign(std::begin(kTerminalEnvironment), std::end(kTerminalEnvironment));
  e2e::TerminalSession session(options);
  const auto written = [](const e2e::ScreenState& screen) { return screen.RowText(1)[0] != ' '; };
  if (!session.WaitFor(written, kDeadline)) throw std::runtime_error("the floor wrote nothing");
  const Stretch stretch = MeasureStretch(session.pid(), idle_seconds);
  session.Signal(SIGTERM);
  if (!session.WaitForExit(kDeadline)) throw std::runtime_error("the floor did not end");
  if (!stretch.cost) throw std::runtime_error("cannot read /proc for the floor");
  return *stretch.cost;
}

BackgroundRun MeasureBackground(const std::string& program, int background_seconds,
                                double phase) {
  constexpr char kBash[] = "/bin/bash";
  if (access(kBash, X_OK) != 0) throw std::runtime_error("bash is not installed");
  Recording recording;
  e2e::SessionOptions options = ClockOptions(kBash, recording);
  options.arguments = {"--norc", "--noprofile", "-i"};
  for (const char* setting : {"PS1=$ ", "HOME=/nonexistent", "INPUTRC=/dev/null"}) {
    options.environment.push_back(setting);
  }
  e2e::TerminalSession session(options);
  const auto prompt = [](const e2e::ScreenState& screen) {
    return screen.RowText(screen.cursor.row).rfind("$ ", 0) == 0;
  };
  if (!session.WaitFor(prompt, kDeadline)) throw std::runtime_error("no prompt from bash");
  session.Type(program + " &\n");
  const std::optional<pid_t> clock = ChildOf(session.pid(), kDeadline);
  if (!clock) throw std::runtime_error("bash started no clock");

  const Stretch stretch = MeasureStretch(*clock, background_seconds);
  if (!stretch.cost) throw std::runtime_error("cannot read /proc for the clock");
  SleepUntilRealtime(Now(CLOCK_REALTIME) + phase);
  const double fg_typed = Now(CLOCK_MONOTONIC);
  session.Type("fg\n");
  AwaitPicture(session);
  session.PressEsc();
  if (!session.WaitFor(prompt, kDeadline)) throw std::runtime_error("the clock did not end on Esc");
  session.Type("exit\n");
  if (!session.WaitForExit(kDeadline)) throw std::runtime_error("bash did not exit");

  const std::vector<Chunk> chunks = recording.Take();
  const Replayed replayed = Replay(chunks);
  BackgroundRun run;
  run.cpu_ms_per_minute = stretch.cost->cpu_ms_per_minute;
  run.fg_to_picture_ms = (chunks[replayed.first_picture].monotonic - fg_typed) * 1e3;
  return run;
}

StartStopRun MeasureStartStop(const std::string& program, bool kitty_keyboard) {
  Recording recording;
  e2e::SessionOptions options = ClockOptions(program, recording);
  options.kitty_keyboard = kitty_keyboard;
  e2e::TerminalSession session(options);
  AwaitPicture(session);
  if (kitty_keyboard) {
    // Pushed, and the request after the push answered: from then on the
    // clock's keys come in the protocol's encoding.
    const auto pushed = [](const e2e::KeyboardProtocolState& state) {
      return state.flags == 1 && state.attribute_requests == 2;
    };
    if (!session.WaitForProtocol(pushed, kDeadline)) {
      throw std::runtime_error("the clock never pushed the kitty keyboard protocol");
    }
  }
  const double now = Now(CLOCK_REALTIME);
  const double next_redraw = HalfSecondMarkBefore(now) + 1;
  if (next_redraw - now < kEscClearance) SleepUntilRealtime(next_redraw + 0.01);
  const double esc_sent = Now(CLOCK_MONOTONIC);
  EndByEsc(session);
  const auto ended = session.Ended();
  if (!ended) throw std::runtime_error("no instant of the end");

  const std::vector<Chunk> chunks = recording.Take();
  const Replayed replayed = Replay(chunks);
  StartStopRun run;
  run.exec_to_picture_ms =
      (chunks[replayed.first_picture].monotonic - Seconds(session.Started())) * 1e3;
  run.esc_to_exit_ms = (Seconds(*ended) - esc_sent) * 1e3;
  return run;
}

}  // namespace zendrivo::bench
