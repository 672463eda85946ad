// The benchmark: what one second of the clock costs, measured on the built
// program running on a pseudo-terminal of 80 x 25, beside the floor program
// that does only what an idle clock must, printed as one table.
//
//   zendrivo_bench PROGRAM FLOOR [slow-link]
//
// With `slow-link`, only the figures of the clock over slow links.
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
#include "slow_link.h"
#include "statistics.h"

namespace {

using namespace zendrivo::bench;

// Idle clocks run side by side, so that enough redraws come in a short
// time.
constexpr int kIdleInstances = 4;
// Given both to the clocks and to the floor programs, so that their figures cover the same length
// of time.
constexpr int kIdleSeconds = 12;
// Counts runs on each kind of terminal: main does one plain and one kitty run per turn, 30 starts
// in total.
constexpr int kStartStopRuns = 15;
constexpr int kProbeSeconds = 3;
constexpr int kBackgroundRuns = 8;
constexpr int kBackgroundSeconds = 3;
// A slow link's run: the first picture takes seconds to arrive there, and
// the rate its answers tell settles after it.
constexpr int kSlowLinkSeconds = 60;

// A slow link measured, and what it must reach.
struct Link {
  const char* name;
  int rate;
  bool relay;
  int settle;  // seconds until sampling starts
  // Compared with the worst sample of the run, not with the median, which is printed for
  // information.
  double most_behind_s;
  // With 0 the target text leaves this part out, but the row still needs at least one readable
  // sample to be met.
  double least_readable;  // per cent of the samples
  // In seconds, whereas the run reports milliseconds; SlowLinkRows multiplies by 1000 before
  // comparing.
  double restore_within_s;
};
constexpr Link kLinks[] = {
    {"a line read at 960 B/s", 960, false, 15, 2, 50, 3},
    {"a relay passing 1,200 B/s", 1200, true, 15, 2, 50, 3},
    // A frame takes most of a second here: the digits are mixed most of
    // the time.
    {"a line read at 300 B/s", 300, false, 30, 3, 0, 4},
};
// One limit for every link, however slow: the program's exit is judged apart from the time the
// terminal takes to be restored.
constexpr double kSlowEscMs = 300;

// Results of repeated runs, and why those that failed did.
template <typename Run>
struct Runs {
  // Holds the successful runs alone, so its size can be smaller than the number attempted, and an
  // index here need not be the number of the attempt.
  std::vector<Run> done;
  std::vector<std::string> failures;
};

// Turns a run that throws a std::exception into an entry in `failures`, so that one bad run does
// not end the benchmark. Callers name Run explicitly, because it cannot be deduced from a lambda
// passed as a std::function.
template <typename Run>
void Record(Runs<Run>& runs, const std::function<Run()>& measure) {
  try {
    runs.done.push_back(measure());
  } catch (const std::exception& error) {
    runs.failures.push_back(error.what());
  }
}

// `format` must hold exactly one conversion, for a double, and write a literal per cent sign as
// %%. Format("%.2f x", 1.25) gives "1.25 x". The result is cut at 63 characters, so longer cells
// are joined from several calls.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// One line of the printed table, already worded. The verdict is decided where the row is built,
// since PrintTable sees no numbers.
struct Row {
  std::string figure;
  std::string measured;
  std::string target;
  std::optional<bool> met;  // nullopt: no target, or no measurement
};

// The names are shared by the measured and the failed form of a row, so that a figure is called
// the same in both.
constexpr char kCpu[] = "CPU while idle";
constexpr char kWakeUps[] = "wake-ups while idle";
constexpr char kRedrawBytes[] = "bytes per redraw";
constexpr char kMinuteBytes[] = "bytes per minute";
constexpr char kLateness[] = "lateness of a redraw after its half-second mark";
constexpr char kMemory[] = "peak resident memory";
constexpr char kEsc[] = "lone Esc to exit";
constexpr char kKittyEsc[] = "Esc to exit, kitty keyboard protocol";
constexpr char kStart[] = "exec to first picture";
constexpr char kBackgroundCpu[] = "CPU while waiting in the background";
constexpr char kFg[] = "fg to the whole picture, bash";

// The target strings are text for the table and nothing parses them. The limits that decide `met`
// stand in the functions that build the rows, so a changed target has to be changed in both
// places.
constexpr char kCpuTarget[] = "<= 0.02 % of one core, <= 1.3 x the floor";
// The most the idle clock may cost against the floor run beside it.
constexpr double kMostCpuRatio = 1.3;
constexpr char kWakeUpsTarget[] = "<= 2 per second";
constexpr char kRedrawBytesTarget[] = "<= 1.1 x a careful writer of the same rows";
constexpr char kLatenessTarget[] = "median <= 1 ms, p99 <= 5 ms";
constexpr char kMemoryTarget[] = "<= 2 MiB";
constexpr char kEscTarget[] = "<= 60 ms";
constexpr char kKittyEscTarget[] = "<= 5 ms";
constexpr char kStartTarget[] = "<= 5 ms";
constexpr char kBackgroundCpuTarget[] = "<= 0.1 % of one core";
constexpr char kFgTarget[] = "<= 300 ms";

// Gives the first reason, to fit in a table cell; PrintFailures lists the others below the table.
// "no measurement" stands in when no reason was recorded either.
template <typename Run>
std::string Failure(const Runs<Run>& runs) {
  return "failed: " + (runs.failures.empty() ? std::string("no measurement") : runs.failures[0]);
}

// Picks one field out of every run through a pointer to member, keeping the order of the runs.
std::vector<double> Each(const std::vector<IdleRun>& runs, double IdleRun::*field) {
  std::vector<double> values;
  for (const IdleRun& run : runs) values.push_back(run.*field);
  return values;
}

// The floor's median figures, or nullopt where none was measured.
struct Floor {
  std::optional<double> cpu_ms_per_minute;
  std::optional<double> wake_ups_per_second;
  std::optional<double> peak_resident_kib;
  // The order matters: IdleRows divides clock k by floor k.
  std::vector<double> cpu_runs;  // each run's, in the order the runs started
  std::string failure;           // why there is none
};

Floor FloorFigures(const Runs<IdleCost>& runs) {
  Floor floor;
  // The optional figures stay empty here. BesideFloor then writes "floor not measured", and the
  // CPU row gets no verdict.
  if (runs.done.empty()) {
    floor.failure = Failure(runs);
    return floor;
  }
  std::vector<double> cpu, wake_ups, peak;
  for (const IdleCost& run : runs.done) {
    cpu.push_back(run.cpu_ms_per_minute);
    wake_ups.push_back(run.wake_ups_per_second);
    peak.push_back(run.peak_resident_kib);
  }
  floor.cpu_ms_per_minute = Median(cpu);
  floor.cpu_runs = cpu;
  floor.wake_ups_per_second = Median(wake_ups);
  floor.peak_resident_kib = Median(peak);
  return floor;
}

// Words the floor's figure and, where it can be divided by, how many times that figure the clock
// costs. Both values must be in the same unit: a floor of 2 and ours of 2.5 with "%.2f" give ";
// floor 2.00, 1.25 x".
std::string BesideFloor(const std::optional<double>& floor, const char* format, double ours) {
  if (!floor) return "; floor not measured";
  std::string text = "; floor " + Format(format, *floor);
  // A floor of zero is printed without a ratio, which would be a division by zero.
  if (*floor > 0) text += ", " + Format("%.2f x", ours / *floor);
  return text;
}

// Returns six rows in the same order whether the runs succeeded, failed or saw no redraw, so the
// table keeps its shape. CPU, wake-ups and memory are medians over runs; redraw figures are pooled
// over the redraws of all runs.
std::vector<Row> IdleRows(const Runs<IdleRun>& runs, const Floor& floor) {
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
  // A minute has 60,000 ms, so 12 ms of CPU per minute is 0.02 % of one core, just at the limit.
  const double share = cpu / 60'000 * 100;
  const double wake_ups = Median(Each(runs.done, &IdleRun::wake_ups_per_second));
  const double peak_mib = Median(Each(runs.done, &IdleRun::peak_resident_kib)) / 1024;

  std::vector<double> bytes, least, rewrite, ratio, lateness;
  std::vector<double> least_per_minute, rewrite_per_minute;
  int new_minutes = 0;
  for (const IdleRun& run : runs.done) {
    // Summed for each run separately, because the totals are scaled by that run's own duration
    // below.
    double least_total = 0, rewrite_total = 0;
    for (const Redraw& redraw : run.redraws) {
      bytes.push_back(static_cast<double>(redraw.bytes));
      least.push_back(static_cast<double>(redraw.least_bytes));
      rewrite.push_back(static_cast<double>(redraw.rewrite_bytes));
      // Where the model had nothing to write, the divisor is taken as 1 to avoid dividing by zero.
      // The ratio is then the byte count itself: 8 bytes written for nothing count as 8 x, well
      // past the limit.
      ratio.push_back(static_cast<double>(redraw.bytes) /
                      static_cast<double>(redraw.rewrite_bytes == 0 ? 1 : redraw.rewrite_bytes));
      lateness.push_back(redraw.lateness_ms);
      least_total += static_cast<double>(redraw.least_bytes);
      rewrite_total += static_cast<double>(redraw.rewrite_bytes);
      new_minutes += redraw.new_minute ? 1 : 0;
    }
    // Scales the run to a minute by the duration it reports: 2,400 bytes in 12 s make 12,000 per
    // minute.
    least_per_minute.push_back(least_total * 60 / run.seconds);
    rewrite_per_minute.push_back(rewrite_total * 60 / run.seconds);
  }
  const std::string of_redraws = std::to_string(bytes.size()) + " redraws";

  // Each clock against the floor that ran beside it, under the same load:
  // the median of those ratios, where every run of both was measured.
  std::optional<double> cpu_ratio;
  std::string ratio_text;
  // Clock and floor are paired by position, so k may index both lists only when they are equally
  // long.
  if (floor.cpu_runs.size() == runs.done.size()) {
    std::vector<double> ratios;
    for (std::size_t k = 0; k < runs.done.size(); ++k) {
      // A floor run with no CPU time cannot be divided by and is left out, so the number of pairs
      // printed can be below the number of runs.
      if (floor.cpu_runs[k] > 0) ratios.push_back(runs.done[k].cpu_ms_per_minute / floor.cpu_runs[k]);
    }
    if (!ratios.empty()) {
      cpu_ratio = Median(ratios);
      ratio_text = Format("; %.2f x the floor beside it", *cpu_ratio) + " (median of " +
                   std::to_string(ratios.size()) + " pairs)";
    }
  } else if (floor.cpu_ms_per_minute && *floor.cpu_ms_per_minute > 0) {
    // Without pairs, the ratio of the two medians decides. It gets no text of its own because
    // BesideFloor already prints this same quotient in the row.
    cpu_ratio = cpu / *floor.cpu_ms_per_minute;
  }
  std::vector<Row> rows;
  // Both conditions must hold: 10 ms per minute is about 0.0167 % and passes the first, yet at 1.4
  // x the floor the row is not met. With no ratio there is no verdict at all, even if the share is
  // low enough.
  const std::optional<bool> cpu_met =
      cpu_ratio ? std::optional<bool>(share <= 0.02 && *cpu_ratio <= kMostCpuRatio) : std::nullopt;
  rows.push_back(Row{kCpu,
                     Format("%.2f ms per minute", cpu) + " = " + Format("%.4f %%", share) +
                         " of one core" +
                         BesideFloor(floor.cpu_ms_per_minute, "%.2f ms per minute", cpu) +
                         " (medians of " + of_runs + " each)" + ratio_text,
                     kCpuTarget, cpu_met});
  rows.push_back(Row{kWakeUps,
                     Format("%.2f per second", wake_ups) +
                         BesideFloor(floor.wake_ups_per_second, "%.2f", wake_ups) +
                         " (medians of " + of_runs + " each)",
                     kWakeUpsTarget, wake_ups <= 2});
  // Runs can succeed without showing a redraw. Only the rows that rest on redraws fail then, and
  // no median or maximum is taken of an empty list, since the lists of bytes, ratios and lateness
  // are filled together.
  if (bytes.empty()) {
    const std::string none = "failed: no redraw seen";
    rows.push_back(Row{kRedrawBytes, none, kRedrawBytesTarget, std::nullopt});
    rows.push_back(Row{kMinuteBytes, none, "", std::nullopt});
    rows.push_back(Row{kLateness, none, kLatenessTarget, std::nullopt});
  } else {
    // The worst redraw decides, not the median shown first: a single one at 1.2 x fails the row
    // although the median may be 1.00 x.
    const double worst_ratio = Maximum(ratio);
    rows.push_back(Row{kRedrawBytes,
                       Format("%.0f", Median(bytes)) + "; careful writer of the same rows " +
                           Format("%.0f", Median(rewrite)) + ", " +
                           Format("%.2f x", Median(ratio)) + " (at most " +
                           Format("%.2f x", worst_ratio) + "); of the changed cells alone " +
                           Format("%.0f", Median(least)) + " (medians of " + of_redraws + ", " +
                           std::to_string(new_minutes) + " of them at a new minute)",
                       kRedrawBytesTarget, worst_ratio <= 1.1});
    // An empty target with no verdict leaves the last column blank, as this figure is for
    // information.
    rows.push_back(
        Row{kMinuteBytes,
            Format("%.0f", Median(Each(runs.done, &IdleRun::bytes_per_minute))) +
                "; careful writer of the same rows " + Format("%.0f", Median(rewrite_per_minute)) +
                "; of the changed cells alone " + Format("%.0f", Median(least_per_minute)) +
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
  std::optional<double> floor_mib;
  // Converted from KiB like peak_mib, because BesideFloor divides one by the other.
  if (floor.peak_resident_kib) floor_mib = *floor.peak_resident_kib / 1024;
  rows.push_back(Row{kMemory,
                     Format("%.2f MiB", peak_mib) + BesideFloor(floor_mib, "%.2f MiB", peak_mib) +
                         " (VmHWM, medians of " + std::to_string(runs.done.size()) + " runs)",
                     kMemoryTarget, peak_mib <= 2});
  return rows;
}

// A row of its own rather than part of StartStopRows, since it comes from separate runs that can
// fail independently and main places it between the two rows of that function.
Row KittyEscRow(const Runs<StartStopRun>& runs) {
  if (runs.done.empty()) return Row{kKittyEsc, Failure(runs), kKittyEscTarget, std::nullopt};
  std::vector<double> esc;
  for (const StartStopRun& run : runs.done) esc.push_back(run.esc_to_exit_ms);
  return Row{kKittyEsc,
             Format("%.2f ms", Median(esc)) + " (median of " + std::to_string(esc.size()) +
                 " runs; " + Format("%.2f", Percentile(esc, 0)) + " to " +
                 Format("%.2f ms", Maximum(esc)) + ")",
             kKittyEscTarget, Median(esc) <= 5};
}

// The order of the two rows counts: main relies on the start row being last when it inserts the
// kitty row before it. Medians decide both verdicts, so a single slow run does not fail them.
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
  // The 0th percentile is the smallest value, so this words the full range of the runs.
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

std::vector<Row> BackgroundRows(const Runs<BackgroundRun>& runs) {
  if (runs.done.empty()) {
    return {Row{kBackgroundCpu, Failure(runs), kBackgroundCpuTarget, std::nullopt},
            Row{kFg, Failure(runs), kFgTarget, std::nullopt}};
  }
  std::vector<double> cpu, fg;
  for (const BackgroundRun& run : runs.done) {
    cpu.push_back(run.cpu_ms_per_minute);
    fg.push_back(run.fg_to_picture_ms);
  }
  // The limit of 0.1 % corresponds to 60 ms of CPU per minute.
  const double share = Median(cpu) / 60'000 * 100;
  const std::string of_runs = std::to_string(runs.done.size()) + " runs";
  // The two verdicts differ in kind: the CPU share is judged by its median, the return to the
  // foreground by its slowest run.
  return {Row{kBackgroundCpu,
              Format("%.2f ms per minute", Median(cpu)) + " = " + Format("%.4f %%", share) +
                  " of one core (median of " + of_runs + " of " +
                  std::to_string(kBackgroundSeconds) + " s)",
              kBackgroundCpuTarget, share <= 0.1},
          Row{kFg,
              Format("%.1f ms", Median(fg)) + " (median of " + of_runs + " at random phases; " +
                  Format("%.1f", Percentile(fg, 0)) + " to " + Format("%.1f ms", Maximum(fg)) +
                  ")",
              kFgTarget, Maximum(fg) <= 300}};
}

// The time shown and Esc over each slow link, measured side by side.
std::vector<Row> SlowLinkRows(const std::string& program) {
  std::vector<std::future<SlowLinkRun>> running;
  for (const Link& link : kLinks) {
    // The async policy gives each link its own thread at once; a deferred one would run them in
    // turn at get(). The references stay valid because kLinks is static and the futures, on
    // destruction, wait for their threads before this function returns.
    running.push_back(std::async(std::launch::async, [&program, &link] {
      return MeasureSlowLink(program, link.rate, link.relay, kSlowLinkSeconds, link.settle);
    }));
  }
  std::vector<Row> rows;
  // Futures are read in the order of kLinks, so running[k] belongs to kLinks[k] whichever link
  // finishes first.
  for (std::size_t k = 0; k < running.size(); ++k) {
    const Link& link = kLinks[k];
    const std::string shown = std::string("time shown over ") + link.name;
    const std::string esc = std::string("Esc over ") + link.name;
    const std::string shown_target =
        Format("<= %.0f s behind", link.most_behind_s) +
        (link.least_readable > 0 ? Format(", >= %.0f %% readable", link.least_readable) : "");
    const std::string esc_target = Format("exit <= %.0f ms, ", kSlowEscMs) +
                                   Format("restore <= %.0f s", link.restore_within_s);
    try {
      // get() waits for the thread and throws again here what the measurement threw, which is why
      // it stands inside the try.
      const SlowLinkRun run = running[k].get();
      // No samples count as 0 % readable instead of dividing by zero.
      const double readable = run.samples > 0 ? 100.0 * run.readable / run.samples : 0;
      // The check for at least one readable sample matters where least_readable is 0: without it,
      // a run in which nothing could be read might pass on its delay alone.
      rows.push_back(Row{shown,
                         Format("at most %.2f s behind", run.worst_behind_s) +
                             Format(" (median %.2f s), ", run.median_behind_s) +
                             Format("%.0f %% of samples readable", readable),
                         shown_target,
                         run.readable > 0 && run.worst_behind_s <= link.most_behind_s &&
                             readable >= link.least_readable});
      // Restoring is compared in milliseconds, so a limit of 3 s becomes 3000.
      rows.push_back(Row{esc,
                         Format("exit %.0f ms, ", run.esc_to_exit_ms) +
                             Format("restore %.0f ms", run.esc_to_restore_ms),
                         esc_target,
                         run.esc_to_exit_ms <= kSlowEscMs &&
                             run.esc_to_restore_ms <= link.restore_within_s * 1000});
    } catch (const std::exception& error) {
      // A failed link still fills both its rows, with the reason in the first, and the loop goes
      // on to the next link.
      rows.push_back(Row{shown, std::string("failed: ") + error.what(), shown_target, std::nullopt});
      rows.push_back(Row{esc, "failed", esc_target, std::nullopt});
    }
  }
  return rows;
}

// Prints a Markdown table. Cells are written as they are, so their text must not contain a
// vertical bar or a line break.
void PrintTable(const std::vector<Row>& rows) {
  std::printf("| figure | measured | target | met |\n|---|---|---|---|\n");
  for (const Row& row : rows) {
    // An empty `met` has two meanings, told apart by the target: blank where there is nothing to
    // reach, "not measured" where there is.
    const char* met = row.met              ? (*row.met ? "yes" : "no")
                      : row.target.empty() ? ""
                                           : "not measured";
    std::printf("| %s | %s | %s | %s |\n", row.figure.c_str(), row.measured.c_str(),
                row.target.c_str(), met);
  }
}

// Each distinct reason once, with how many runs it ended.
void PrintFailures(const char* what, int attempted, const std::vector<std::string>& failures) {
  if (failures.empty()) return;
  std::printf("\n%zu of %d %s failed:\n", failures.size(), attempted, what);
  std::vector<std::string> seen;
  for (const std::string& failure : failures) {
    // Reasons already printed are skipped, so they appear in the order in which they first
    // occurred.
    if (std::find(seen.begin(), seen.end(), failure) != seen.end()) continue;
    seen.push_back(failure);
    const auto count = std::count(failures.begin(), failures.end(), failure);
    // std::count on a vector returns a ptrdiff_t, which %td expects.
    std::printf("- %s (%td)\n", failure.c_str(), count);
  }
}

// In UTC, so that tables from machines in different time zones can be compared.
std::string Today() {
  const time_t now = time(nullptr);
  tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
  return text;
}

// Starts `instances` runs of `measure`, each on a thread of its own.
template <typename Run>
class SideBySide {
 public:
  // The threads start here, not in Collect, so two objects built one after the other run at the
  // same time. Each thread keeps references to `this` and to its own element of parts_; the object
  // must therefore stay where it was built while they run.
  SideBySide(int instances, std::function<Run()> measure)
      : measure_(std::move(measure)), parts_(static_cast<std::size_t>(instances)) {
    // parts_ has its full size before the first thread starts, so no element moves, and each
    // thread writes to its own element without a lock.
    for (auto& part : parts_) {
      running_.push_back(std::async(std::launch::async, [&] { Record<Run>(part, measure_); }));
    }
  }
  // Waits for all of them and collects what they measured.
  Runs<Run> Collect() {
    // Every thread must have ended before parts_ is read, as nothing else guards it.
    for (auto& run : running_) run.wait();
    Runs<Run> all;
    // Joined in the order the runs were started, not the order they finished, which the pairing of
    // clocks with floors relies on.
    for (auto& part : parts_) {
      all.done.insert(all.done.end(), part.done.begin(), part.done.end());
      all.failures.insert(all.failures.end(), part.failures.begin(), part.failures.end());
    }
    return all;
  }

 private:
  std::function<Run()> measure_;
  std::vector<Runs<Run>> parts_;
  // Declared last so that it is destroyed first: a future from std::async waits for its thread,
  // which still uses measure_ and parts_.
  std::vector<std::future<void>> running_;
};

// The clock's median bytes per redraw, which the floor writes too.
std::size_t RedrawBytes(const Runs<IdleRun>& runs) {
  std::vector<double> bytes;
  for (const IdleRun& run : runs.done) {
    for (const Redraw& redraw : run.redraws) bytes.push_back(static_cast<double>(redraw.bytes));
  }
  // Adding 0.5 before the cast rounds to the nearest byte: 312.5 becomes 313. When the probe saw
  // no redraw, 400 is used so that the floor still has something to write.
  return bytes.empty() ? 400 : static_cast<std::size_t>(Median(bytes) + 0.5);
}

}  // namespace

int main(int argc, char** argv) {
  // The extra word counts only as the third argument and spelled exactly so; with anything else
  // there, the usage is printed.
  const bool slow_link_only = argc == 4 && std::string(argv[3]) == "slow-link";
  if (argc != 3 && !slow_link_only) {
    std::fprintf(stderr, "usage: %s PROGRAM FLOOR [slow-link]\n", argv[0]);
    return 2;
  }
  const std::string program = argv[1];
  const std::string floor_program = argv[2];
  if (slow_link_only) {
    // Progress goes to standard error, so that standard output can be redirected and holds the
    // report alone.
    std::fprintf(stderr, "a clock over each slow link for %d s...\n", kSlowLinkSeconds);
    PrintTable(SlowLinkRows(program));
    return 0;
  }

  // The floor writes what a redraw of the clock writes, as a short run
  // finds it; then clocks and floors run side by side, under the same load.
  std::fprintf(stderr, "a clock for %d s to see what a redraw writes...\n", kProbeSeconds);
  // Collect waits for the probe to end, so it does not run beside the measured clocks. If it
  // fails, the result has no redraws and RedrawBytes falls back to its default.
  const std::size_t redraw_bytes = RedrawBytes(
      SideBySide<IdleRun>(1, [&] { return MeasureIdle(program, kProbeSeconds); }).Collect());
  std::fprintf(stderr, "%d idle clocks and %d floor programs (%zu bytes a redraw) for %d s...\n",
               kIdleInstances, kIdleInstances, redraw_bytes, kIdleSeconds);
  // These start running at once; the floors built next join them while they run.
  SideBySide<IdleRun> clocks(kIdleInstances, [&] { return MeasureIdle(program, kIdleSeconds); });
  SideBySide<IdleCost> floors(
      kIdleInstances, [&] { return MeasureFloor(floor_program, kIdleSeconds, redraw_bytes); });
  // By now both groups are running, so waiting for the clocks first does not delay the floors.
  const Runs<IdleRun> idle_runs = clocks.Collect();
  const Runs<IdleCost> floor_runs = floors.Collect();

  std::fprintf(stderr, "%d starts and ends, on each kind of terminal...\n", kStartStopRuns);
  Runs<StartStopRun> start_stop_runs;
  Runs<StartStopRun> kitty_runs;
  // One run at a time, so that they do not load the machine for each other, and alternating
  // between the terminals, so that a slow drift of the machine touches both kinds alike.
  for (int k = 0; k < kStartStopRuns; ++k) {
    Record<StartStopRun>(start_stop_runs, [&] { return MeasureStartStop(program); });
    Record<StartStopRun>(kitty_runs, [&] { return MeasureStartStop(program, true); });
  }

  std::fprintf(stderr, "%d clocks started in the background of bash, then fg...\n",
               kBackgroundRuns);
  Runs<BackgroundRun> background_runs;
  // The phases are the middles of eight equal parts of a second, from 0.0625 for k = 0 to 0.9375
  // for k = 7.
  for (int k = 0; k < kBackgroundRuns; ++k) {
    // Spread over the second, as the clock's looks are.
    const double phase = (k + 0.5) / kBackgroundRuns;
    Record<BackgroundRun>(background_runs,
                          [&] { return MeasureBackground(program, kBackgroundSeconds, phase); });
  }

  std::fprintf(stderr, "a clock over each slow link for %d s...\n", kSlowLinkSeconds);
  // Started after the timed runs above have ended, since it keeps several clocks going at once.
  const std::vector<Row> slow = SlowLinkRows(program);

  std::vector<Row> rows = IdleRows(idle_runs, FloorFigures(floor_runs));
  const std::vector<Row> more = StartStopRows(start_stop_runs);
  rows.insert(rows.end(), more.begin(), more.end());
  // The last row is the start time at this point, so the kitty row lands before it, next to the
  // plain Esc row. This must happen before the background rows are appended.
  rows.insert(rows.end() - 1, KittyEscRow(kitty_runs));
  const std::vector<Row> background = BackgroundRows(background_runs);
  rows.insert(rows.end(), background.begin(), background.end());
  rows.insert(rows.end(), slow.begin(), slow.end());

  std::printf("Zendrivo on a pseudo-terminal of 80 x 25, %s\n", Today().c_str());
  std::printf("Machine: %s\n", DescribeMachine().c_str());
  std::printf("Environment of the clock:");
  for (const char* setting : kTerminalEnvironment) std::printf(" %s", setting);
  std::printf("\n\n");
  PrintTable(rows);
  // The second argument must be the number of runs attempted, successes included, as it is the
  // total in "n of total".
  PrintFailures("idle runs", kIdleInstances, idle_runs.failures);
  PrintFailures("floor runs", kIdleInstances, floor_runs.failures);
  PrintFailures("starts and ends", kStartStopRuns, start_stop_runs.failures);
  PrintFailures("starts and ends with the kitty protocol", kStartStopRuns, kitty_runs.failures);
  PrintFailures("runs in the background", kBackgroundRuns, background_runs.failures);
  // The status tells that the benchmark ran to its end, not that the targets were met; failed runs
  // and missed targets show in the report.
  return 0;
}
