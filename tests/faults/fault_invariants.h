// Why a faulted run counts as a pass: the invariants checked after every run.
#pragma once
#include <string>
#include <vector>

#include "fault_runs.h"

namespace faults {

// What an unfaulted run of the flow gave, that faulted runs are held to.
struct Baseline {
  std::vector<std::string> payloadFiles;  // ExpectedFiles of the flow (install or cleanup files)
  std::string portsDat;                   // the PORTS.dat the setup saw (install)
  std::vector<std::string> markers;       // the driver-mode markers written (install)
  // The order number of the first call of the flow's final removal: everything after the
  // flow's last step (the setup's end and the markers, or the emulator setup's end).
  long removalStart = 0;
};

// The baseline of an unfaulted run of `flow`.
Baseline BaselineOf(const Flow& flow, const std::vector<std::string>& expectedFiles, const RunResult& run);

// The broken invariants of `run`, one line each ("<number>: <what happened>"); none for a pass.
//  1. the process ended by itself within the bound, with no exception status and no box;
//  2. its exit code is a defined one or the code the setup posted (0 here);
//  3. a success code only when the setup ran on the whole payload, byte for byte, with the
//     whole PORTS.dat (install), or the library entry was called and the emulator setup ran
//     (cleanup);
//  4. no program ran and no library was called from a payload that was not whole;
//  5. nothing beside the work folder or in the watched registry keys changed; the work folder
//     is gone unless the fault hit its removal (then the code is the unfaulted run's, and what
//     stayed is reported);
//  6. the driver-mode markers are the unfaulted run's when the flow reached the setup, none
//     when it did not, or fewer when the fault hit a marker write.
std::vector<std::string> CheckRun(const Flow& flow, const Baseline& baseline, const RunResult& run);

// A note on what a passing run left that the reader may want to see (the leftovers of a fault
// in the removal), or empty.
std::string PassNote(const RunResult& run);

}  // namespace faults
