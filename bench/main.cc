// The benchmark: what one second of the clock costs, measured on the built
// program running on a pseudo-terminal of 80 x 25, printed as one table.
//
//   zendrivo_bench PROGRAM
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "clock_runs.h"
#include "process_stats.h"
#include "statistics.h"

namespace {

using namespace zendrivo::bench;

// Idle clocks run side by side, so that enough redraws come in a short
// time.
constexpr int kIdleInstances = 4;
constexpr int kIdleSeconds = 12;
constexpr int kStartStopRuns = 15;

// Results of repeated runs, and why those that failed did.
template <typename Run>
struct Runs {
  std::vector<Run> done;
  std::vector<std::string> failures;
};

template <typename Run>
void Record(Runs<Run>& runs, const std::function<Run()>& measure) {
  try {
    runs.done.push_back(measure());
  } catch (const std::exception& error) {
    runs.failures.push_back(error.what());
  }
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

struct Row {
  std::string figure;
  std::string measured;
  std::string target;
  std::optional<bool> met;  // nullopt: no target, or no measurement
};

constexpr char kCpu[] = "CPU while idle";
constexpr char kWakeUps[] = "wake-ups while idle";
constexpr char kRedrawBytes[] = "bytes per redraw";
constexpr char kMinuteBytes[] = "bytes per minute";
constexpr char kLateness[] = "lateness of a redraw after its half-second mark";
constexpr char kMemory[] = "peak resident memory";
constexpr char kEsc[] = "lone Esc to exit";
constexpr char kStart[] = "exec to first picture";

constexpr char kCpuTarget[] = "<= 0.02 % of one core";
constexpr char kWakeUpsTarget[] = "<= 2 per second";
constexpr char kRedrawBytesTarget[] = "<= 1.25 x a careful writer";
constexpr char kLatenessTarget[] = "median <= 1 ms, p99 <= 5 ms";
constexpr char kMemoryTarget[] = "<= 3 MiB";
constexpr char kEscTarget[] = "<= 60 ms";
constexpr char kStartTarget[] = "<= 5 ms";

template <typename Run>
std::string Failure(const Runs<Run>& runs) {
  return "failed: " + (runs.failures.empty() ? std::string("no measurement") : runs.failures[0]);
}

std::vector<double> Each(const std::vector<IdleRun>& runs, double IdleRun::*field) {
  std::vector<double> values;
  for (const IdleRun& run : runs) values.push_back(run.*field);
  return values;
}

std::vector<Row> IdleRows(const Runs<IdleRun>& runs) {
  const std::string failure = Failure(runs);
  if (runs.done.empty()) {
    return {Row{kCpu, failure, kCpuTarget, std::nullopt},
            Row{kWakeUps, failure, kWakeUpsTarget, std::nullopt},
            Row{kRedrawBytes, failure, kRedrawBytesTarget, std::nullopt},
            Row{kMinuteBytes, failure, "", std::nullopt},
            Row{kLateness, failure, kLatenessTarget, std::nullopt},
            Row{kMemory, failure, kMemoryTarget, std::nullopt}};
  }
  const std::string of_runs =
      std::to_string(runs.done.size()) + " runs of " + std::to_string(kIdleSeconds) + " s";

  const double cpu = Median(Each(runs.done, &IdleRun::cpu_ms_per_minute));
  const double share = cpu / 60'000 * 100;
  const double wake_ups = Median(Each(runs.done, &IdleRun::wake_ups_per_second));
  const double peak_mib = Median(Each(runs.done, &IdleRun::peak_resident_kib)) / 1024;

  std::vector<double> bytes, least, full, ratio, lateness;
  std::vector<double> least_per_minute, full_per_minute;
  for (const IdleRun& run : runs.done) {
    double least_total = 0, full_total = 0;
    for (const Redraw& redraw : run.redraws) {
      bytes.push_back(static_cast<double>(redraw.bytes));
      least.push_back(static_cast<double>(redraw.least_bytes));
      full.push_back(static_cast<double>(redraw.full_bytes));
      ratio.push_back(static_cast<double>(redraw.bytes) /
                      static_cast<double>(redraw.least_bytes == 0 ? 1 : redraw.least_bytes));
      lateness.push_back(redraw.lateness_ms);
      least_total += static_cast<double>(redraw.least_bytes);
      full_total += static_cast<double>(redraw.full_bytes);
    }
    least_per_minute.push_back(least_total * 60 / run.seconds);
    full_per_minute.push_back(full_total * 60 / run.seconds);
  }
  const std::string of_redraws = std::to_string(bytes.size()) + " redraws";

  std::vector<Row> rows;
  rows.push_back(Row{kCpu,
                     Format("%.2f ms per minute", cpu) + " = " + Format("%.4f %%", share) +
                         " of one core (median of " + of_runs + ")",
                     kCpuTarget, share <= 0.02});
  rows.push_back(Row{kWakeUps, Format("%.2f per second", wake_ups) + " (median of " + of_runs + ")",
                     kWakeUpsTarget, wake_ups <= 2});
  if (bytes.empty()) {
    const std::string none = "failed: no redraw seen";
    rows.push_back(Row{kRedrawBytes, none, kRedrawBytesTarget, std::nullopt});
    rows.push_back(Row{kMinuteBytes, none, "", std::nullopt});
    rows.push_back(Row{kLateness, none, kLatenessTarget, std::nullopt});
  } else {
    const double worst_ratio = Maximum(ratio);
    rows.push_back(Row{kRedrawBytes,
                       Format("%.0f", Median(bytes)) + "; careful writer " +
                           Format("%.0f", Median(least)) + ", " + Format("%.2f x", Median(ratio)) +
                           " (at most " + Format("%.2f x", worst_ratio) + "); written in full " +
                           Format("%.0f", Median(full)) + " (medians of " + of_redraws + ")",
                       kRedrawBytesTarget, worst_ratio <= 1.25});
    rows.push_back(Row{kMinuteBytes,
                       Format("%.0f", Median(Each(runs.done, &IdleRun::bytes_per_minute))) +
                           "; careful writer " + Format("%.0f", Median(least_per_minute)) +
                           "; written in full " + Format("%.0f", Median(full_per_minute)) +
                           " (median of " + of_runs + ")",
                       "", std::nullopt});
    const double late_median = Median(lateness);
    const double late_p99 = Percentile(lateness, 0.99);
    rows.push_back(Row{kLateness,
                       "median " + Format("%.3f ms", late_median) + ", p99 " +
                           Format("%.3f ms", late_p99) + ", max " +
                           Format("%.3f ms", Maximum(lateness)) + " (over " + of_redraws + ")",
                       kLatenessTarget, late_median <= 1 && late_p99 <= 5});
  }
  rows.push_back(Row{kMemory,
                     Format("%.2f MiB", peak_mib) + " (VmHWM, median of " +
                         std::to_string(runs.done.size()) + " runs)",
                     kMemoryTarget, peak_mib <= 3});
  return rows;
}

std::vector<Row> StartStopRows(const Runs<StartStopRun>& runs) {
  if (runs.done.empty()) {
    return {Row{kEsc, Failure(runs), kEscTarget, std::nullopt},
            Row{kStart, Failure(runs), kStartTarget, std::nullopt}};
  }
  std::vector<double> esc, start;
  for (const StartStopRun& run : runs.done) {
    esc.push_back(run.esc_to_exit_ms);
    start.push_back(run.exec_to_picture_ms);
  }
  const std::string of_runs = " of " + std::to_string(runs.done.size()) + " runs";
  const auto spread = [](const std::vector<double>& values) {
    return Format("%.2f", Percentile(values, 0)) + " to " + Format("%.2f ms", Maximum(values));
  };
  return {
      Row{kEsc, Format("%.2f ms", Median(esc)) + " (median" + of_runs + "; " + spread(esc) + ")",
          kEscTarget, Median(esc) <= 60},
      Row{kStart,
          Format("%.2f ms", Median(start)) + " (median" + of_runs + "; " + spread(start) + ")",
          kStartTarget, Median(start) <= 5}};
}

// Each distinct reason once, with how many runs it ended.
void PrintFailures(const char* what, int attempted, const std::vector<std::string>& failures) {
  if (failures.empty()) return;
  std::printf("\n%zu of %d %s failed:\n", failures.size(), attempted, what);
  std::vector<std::string> seen;
  for (const std::string& failure : failures) {
    if (std::find(seen.begin(), seen.end(), failure) != seen.end()) continue;
    seen.push_back(failure);
    const auto count = std::count(failures.begin(), failures.end(), failure);
    std::printf("- %s (%td)\n", failure.c_str(), count);
  }
}

std::string Today() {
  const time_t now = time(nullptr);
  tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PROGRAM\n", argv[0]);
    return 2;
  }
  const std::string program = argv[1];

  std::fprintf(stderr, "%d idle clocks for %d s each...\n", kIdleInstances, kIdleSeconds);
  std::vector<std::future<void>> idle;
  std::vector<Runs<IdleRun>> idle_parts(kIdleInstances);
  for (auto& part : idle_parts) {
    idle.push_back(std::async(std::launch::async, [&] {
      Record<IdleRun>(part, [&] { return MeasureIdle(program, kIdleSeconds); });
    }));
  }
  for (auto& run : idle) run.wait();
  Runs<IdleRun> idle_runs;
  for (auto& part : idle_parts) {
    idle_runs.done.insert(idle_runs.done.end(), part.done.begin(), part.done.end());
    idle_runs.failures.insert(idle_runs.failures.end(), part.failures.begin(), part.failures.end());
  }

  std::fprintf(stderr, "%d starts and ends...\n", kStartStopRuns);
  Runs<StartStopRun> start_stop_runs;
  for (int k = 0; k < kStartStopRuns; ++k) {
    Record<StartStopRun>(start_stop_runs, [&] { return MeasureStartStop(program); });
  }

  std::vector<Row> rows = IdleRows(idle_runs);
  const std::vector<Row> more = StartStopRows(start_stop_runs);
  rows.insert(rows.end(), more.begin(), more.end());

  std::printf("Zendrivo on a pseudo-terminal of 80 x 25, %s\n", Today().c_str());
  std::printf("Machine: %s\n", DescribeMachine().c_str());
  std::printf("Environment of the clock:");
  for (const char* setting : kTerminalEnvironment) std::printf(" %s", setting);
  std::printf("\n\n");
  std::printf("| figure | measured | target | met |\n|---|---|---|---|\n");
  for (const Row& row : rows) {
    const char* met = row.met              ? (*row.met ? "yes" : "no")
                      : row.target.empty() ? ""
                                           : "not measured";
    std::printf("| %s | %s | %s | %s |\n", row.figure.c_str(), row.measured.c_str(),
                row.target.c_str(), met);
  }
  PrintFailures("idle runs", kIdleInstances, idle_runs.failures);
  PrintFailures("starts and ends", kStartStopRuns, start_stop_runs.failures);
  return 0;
}
