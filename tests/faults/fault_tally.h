// What a sweep counts, and the closing lines it ends with.
#pragma once
#include <string>

namespace faults {

struct Tally {
  int runs = 0;       // positions run
  int failed = 0;     // failing runs: broke an invariant, did not meet the planned fault, or the
                      // harness could not start them twice (those are counted in `harness` too)
  int listed = 0;     // broke an invariant, not by the launcher's fault (NotTheLaunchersFault)
  int replanned = 0;  // met no fault at first (Wine's calls moved) and were run once more
  int restarted = 0;  // the harness could not start them at first
  int harness = 0;    // the harness could not start them twice: failures of the harness
};

// "K listed, R re-planned, S restarted, H harness failures".
std::string TallyLine(const Tally& t);

// The closing lines of a sweep, and whether it passed. `countingFailures` are counting runs
// that broke (no positions were run for their flow); `countingRuns` the counting runs made. A
// harness failure fails the sweep as a violation does, and is named apart.
struct Closing {
  std::string text;
  bool passed = false;
};
// --all: "N runs, M violations, <TallyLine>" (M without the harness failures), then
// "N runs, M violations" (with them).
Closing EveryPositionClosing(const Tally& t, int countingFailures);
// The sampled sweep: "N passed, M failed, <TallyLine>", then "N passed, M failed"; the counting
// runs count as runs.
Closing SampledClosing(const Tally& t, int countingFailures, int countingRuns);

}  // namespace faults
