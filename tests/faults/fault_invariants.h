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
// `faultedCaller` is the launcher function the faulted call was made from (demangled), or empty.
//  1. the process ended by itself within the bound, with no exception status and no box;
//  2. its exit code is a defined one or the code the setup posted (0 here);
//  3. a success code only when the setup ran on the whole payload, byte for byte, with the
//     whole PORTS.dat (install), or the library entry was called and the emulator setup ran
//     (cleanup); the flow's own rule passes over a library that does not load or lacks its
//     entry, so a fault in that load or lookup may succeed without the entry's call;
//  4. no program ran and no library was called from a payload that was not whole;
//  5. nothing beside the work folder or in the watched registry keys changed; the work folder
//     is gone unless the fault hit its removal (then the code is the unfaulted run's, and what
//     stayed is reported) or hit the existence test of the setup or a cleanup file (the flows
//     keep the folder with 1001 when one of those is missing);
//  6. the driver-mode markers are the unfaulted run's when the flow reached the setup, none
//     when it did not, or fewer when the fault hit a marker write.
std::vector<std::string> CheckRun(const Flow& flow, const Baseline& baseline, const RunResult& run,
                                  const std::string& faultedCaller);

// Why a run that broke an invariant is not the launcher's fault, or empty when it is. Only the
// C runtime's start-up code, linked into the program by the tool chain and run before the
// launcher's first line, qualifies: it copies the argument vector with malloc and uses the
// result unchecked, so an allocation failing there is an access violation that no code of the
// launcher can see. Nothing has been written at that point.
std::string NotTheLaunchersFault(const RunResult& run, const std::string& faultedCaller);

// A note on what a passing run left that the reader may want to see (the leftovers of a fault
// in the removal or in an existence test), or empty.
std::string PassNote(const RunResult& run);

}  // namespace faults
