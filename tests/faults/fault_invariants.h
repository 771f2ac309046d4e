// Why a faulted run counts as a pass: the invariants checked after every run.
#pragma once
#include <string>
#include <vector>

#include "fault_excuses.h"
#include "fault_runs.h"

namespace faults {

// What an unfaulted run of the flow gave, that faulted runs are held to.
struct Baseline {
  std::vector<std::string> payloadFiles;  // ExpectedFiles of the flow (install or cleanup files)
  std::string portsDat;                   // the PORTS.dat the setup saw (install)
  std::vector<std::string> markers;       // the driver-mode markers written (install)
  unsigned long exitCode = 0;             // the unfaulted run's code
  // The order number of the first call of the flow's final removal: everything after the
  // flow's last step (the setup's end and the markers, or the emulator setup's end).
  long removalStart = 0;
};

// The baseline of an unfaulted run of `flow`.
Baseline BaselineOf(const Flow& flow, const std::vector<std::string>& expectedFiles, const RunResult& run);

// The broken invariants of `run`, one line each ("<number>: <what happened>"); none for a pass.
// `fault` is the fault the run met (checked by fault_meeting.h), or null for an unfaulted run.
// Whatever a faulted run may do beyond an unfaulted one is a named row of fault_excuses.h.
//  1. the process ended by itself within the bound, with no exception status and no box;
//  2. its exit code is a defined one or the code the setup posted (0 here); after a fault, the
//     unfaulted run's code or 1001, and the unfaulted code after a fault in the end-of-run
//     removal;
//  3. a success code only when the setup ran on the whole payload, byte for byte, with the
//     whole PORTS.dat (install), or the library entry was called and the emulator setup ran
//     (cleanup);
//  4. no program ran and no library was called from a payload that was not whole;
//  5. nothing beside the work folder or in the watched registry keys changed; the work folder
//     is gone (one transient error in the end-of-run removal is retried away);
//  6. the driver-mode markers are the unfaulted run's when the flow reached the setup, none
//     when it did not.
std::vector<std::string> CheckRun(const Flow& flow, const Baseline& baseline, const RunResult& run,
                                  const MetFault* fault);

// Why a run that broke an invariant is not the launcher's fault, or empty when it is. Only the
// C runtime's start-up code, linked into the program by the tool chain and run before the
// launcher's first line, qualifies: it copies the argument vector with malloc and uses the
// result unchecked, so an allocation failing there is an access violation that no code of the
// launcher can see. Nothing has been written at that point.
std::string NotTheLaunchersFault(const RunResult& run, const MetFault* fault);

// A note on what a passing run left that the reader may want to see (what a row of
// fault_excuses.h let stay), or empty.
std::string PassNote(const RunResult& run);

}  // namespace faults
