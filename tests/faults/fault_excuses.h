// What a faulted run may do that an unfaulted run may not: each allowance is a row here, named,
// with the launcher's rule that makes it right. The checker (fault_invariants.cpp) asks this
// table and has no exception of its own; a row applies only to the faults it names.
#pragma once
#include <string>
#include <vector>

#include "fault_runs.h"

namespace faults {

// The fault a run met, in the counting run's terms (the checker trusts these only after
// fault_meeting.h found the plan met).
struct MetFault {
  std::string function;
  std::string caller;  // the launcher function it was called from, demangled
  std::string error;   // the error's name, as in fault_table.h
  long n = 0;          // the faulted call's order number in the counting run
};

// Where in the flow the fault falls.
enum class Span {
  Anywhere,
  Removal,           // the end-of-run removal of the work folder: after the flow's last step
  AfterLibraryLoad,  // after the cleanup library loaded (in the faulted run)
  AfterSetupStart,   // after the first CreateProcessW (in the faulted run)
  BeforeSetupStart,  // after PORTS.dat was closed, in a run that never called CreateProcessW
};

enum class Allowance {
  KeepWorkFolder,      // the work folder (or part of it) may stay
  NoLibraryEntryCall,  // -u3 may succeed without the library entry's call
  OtherPortsDat,       // PORTS.dat may differ from the unfaulted run's, still whole
  FewerMarkers,        // fewer driver-mode markers than the unfaulted run wrote
  MarkersWithoutSetup,  // the unfaulted run's markers, though the setup never started
  OtherExitCode,       // a code other than the unfaulted one or 1001
};

constexpr unsigned long kUnfaultedCode = 0xFFFFFFFFul;  // `code`: the unfaulted run's code

struct Excuse {
  const char* name;
  Allowance allows;
  const char* flows;      // "install", "cleanup" or "install cleanup"
  const char* functions;  // the faulted functions, separated by spaces; "*" any
  const char* caller;     // the caller's name starts with this (or one of these, '|' between); "" any
  Span span;
  bool transientErrors;  // also for a transient error (IsTransientHold)
  unsigned long code;    // the code the run must end with for the row to hold, or kUnfaultedCode
  const char* rule;      // the launcher's rule this allowance stands for
};

extern const Excuse kExcuses[];
extern const unsigned kExcuseCount;

// The first row allowing `allowance` for `fault` in this run, or null. `removalStart` is the
// counting run's order number of the removal's first call (0: none).
const Excuse* FindExcuse(Allowance allowance, const char* flow, const MetFault& fault, const RunResult& run,
                         long removalStart);

// Whether the row's code rule holds for `code` (`unfaulted`: the unfaulted run's code).
bool CodeAllowed(const Excuse& excuse, unsigned long code, unsigned long unfaulted);

// A sharing violation, access denied, lock violation or a folder not yet empty (Win32 or
// NTSTATUS) from any call: what the hold of a scanner or of a program just ended gives for a
// moment, which the launcher retries.
bool IsTransientHold(const MetFault& fault);

// Whether the fault falls in the end-of-run removal.
bool InRemoval(const MetFault& fault, long removalStart);

}  // namespace faults
