// The clock over a slow link, measured from outside: how far behind the
// time on the screen is, and how soon Esc ends it and its restore arrives.
#pragma once

#include <string>

namespace zendrivo::bench {

struct SlowLinkRun {
  int samples = 0;
  int readable = 0;            // samples that showed one whole time
  // Of the readable ones: how long the time shown has been past (it is
  // shown from the half-second mark before it to the one after).
  double worst_behind_s = 0;
  double median_behind_s = 0;
  double esc_to_exit_ms = 0;     // Esc written to the process gone
  double esc_to_restore_ms = 0;  // Esc written to the terminal showing the cursor again
};

// Runs `program` for `seconds` on a terminal that reads `rate` bytes a
// second, directly or through a relay that buffers without limit, samples
// the screen ten times a second from `settle` seconds on, then presses
// Esc. Throws std::runtime_error when the run goes wrong.
SlowLinkRun MeasureSlowLink(const std::string& program, int rate, bool relay, int seconds,
                            int settle);

}  // namespace zendrivo::bench
