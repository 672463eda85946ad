/*
 * Kernel text under /proc is read whole by Contents, then searched line by line or parsed as
 * numbers. A file that cannot be opened arrives as empty text, so the failure surfaces later, as a
 * missing field or number. SampleProcess then drops the entire sample, while DescribeMachine puts
 * a placeholder into its line.
 */
#include "process_stats.h"

#include <sched.h>
#include <sys/utsname.h>

#include <fstream>
#include <sstream>

namespace zendrivo::bench {

namespace {

std::optional<std::uint64_t> StatusField(const std::string& status, const std::string& name) {
  std::istringstream lines(status);
  for (std::string line; std::getline(lines, line);) {
    // Anchoring at the line start keeps voluntary_ctxt_switches from matching the
    // nonvoluntary_ctxt_switches line. From "VmHWM:   5120 kB" the result is 5120, the unit left
    // unread.
    if (line.rfind(name + ":", 0) != 0) continue;
    std::istringstream value(line.substr(name.size() + 1));
    std::uint64_t number = 0;
    if (value >> number) return number;
  }
  return std::nullopt;
}

std::string Contents(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string CpuModel() {
  std::istringstream lines(Contents("/proc/cpuinfo"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("model name", 0) != 0) continue;
    const std::size_t colon = line.find(':');
    // Skips the colon and the blank after it; the bound keeps substr from throwing on a line that
    // ends at the colon.
    if (colon != std::string::npos && colon + 2 <= line.size()) return line.substr(colon + 2);
  }
  return "unknown CPU";
}

}  // namespace

std::optional<ProcessSample> SampleProcess(pid_t pid) {
  const std::string base = "/proc/" + std::to_string(pid) + "/";
  std::istringstream schedstat(Contents(base + "schedstat"));
  ProcessSample sample;
  if (!(schedstat >> sample.cpu_nanoseconds)) return std::nullopt;
  const std::string status = Contents(base + "status");
  const auto switches = StatusField(status, "voluntary_ctxt_switches");
  const auto peak = StatusField(status, "VmHWM");
  if (!switches || !peak) return std::nullopt;
  sample.voluntary_switches = *switches;
  sample.peak_resident_kib = *peak;
  return sample;
}

std::string DescribeMachine() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
  utsname names{};
  const std::string kernel = uname(&names) == 0 ? names.release : "unknown kernel";
  std::ostringstream text;
  text << cores << " cores (nproc), " << CpuModel() << ", Linux " << kernel;
  return text.str();
}

}  // namespace zendrivo::bench
