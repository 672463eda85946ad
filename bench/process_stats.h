// What the kernel tells about a running process, and about the machine.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace zendrivo::bench {

struct ProcessSample {
  std::uint64_t cpu_nanoseconds = 0;     // time on a CPU, from the scheduler
  std::uint64_t voluntary_switches = 0;  // times it gave up the CPU: its sleeps
  std::uint64_t peak_resident_kib = 0;   // VmHWM
};

// Reads /proc/PID/schedstat and /proc/PID/status; nullopt if either cannot
// be read or lacks a field.
std::optional<ProcessSample> SampleProcess(pid_t pid);

// "15 cores, AMD EPYC, Linux 6.1.0": the CPUs this process may run on (as
// nproc counts them), the CPU model and the kernel release.
std::string DescribeMachine();

}  // namespace zendrivo::bench
