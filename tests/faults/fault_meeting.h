// Whether a faulted run met the fault it was planned to meet, and whether it ran at all: a run
// that injected nothing, or something else, proves nothing and must not count as a pass.
#pragma once
#include <string>

#include "fault_runs.h"

namespace faults {

enum class Meeting {
  Met,           // the planned call failed, with the planned error, and no other call
  NotInjected,   // no call failed: the site made fewer calls than planned
  OtherCall,     // another function, call site or occurrence failed
  OtherError,    // the planned call failed with another of its row's errors
  UnknownError,  // the plan named an error its row does not have; the call went through
  PlanRefused,   // the plan library could not follow the plan ("# plan not followed")
};

struct MeetingResult {
  Meeting kind = Meeting::Met;
  std::string why;  // empty when met
};

// How the plan library's note of a failed process start it did not plan begins.
constexpr char kUnplannedFailureNote[] = "# unplanned failure: ";

// What is wrong with `plan` before it is run, or empty: a function with no row, a call site
// that is neither a hex offset nor "outside", an occurrence below 1, an error its row lacks.
std::string PlanProblem(const Plan& plan);

// Whether `run` met `plan`: the one faulted call is the plan's function, from its call site,
// the plan's occurrence of that pair in this run, with the plan's error.
MeetingResult CheckMeeting(const Plan& plan, const RunResult& run);

// Why `run` tells nothing about the launcher, or empty: the harness could not start it (the
// runner's CreateProcessW, the plan library not loaded) or the launcher never reached the plan
// library's hooks (no call logged at all: the C runtime's start-up makes calls before any
// launcher code, so a started launcher always logs some), or Wine broke the start of the
// program the launcher runs ("# unplanned failure" from the plan library, though no fault was
// planned there: its CreateProcessW failed with Wine's internal error 1359, or the program
// ended with an exception status before its own code wrote its log).
std::string HarnessProblem(const RunResult& run);

}  // namespace faults
