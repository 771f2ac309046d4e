// Checking that a faulted run met its plan.
#include "fault_meeting.h"

#include <cstdlib>

#include "fault_table.h"

namespace faults {

std::string PlanProblem(const Plan& plan) {
  const int row = FindRow(plan.function.c_str());
  if (row < 0) return "no row of the table is called " + plan.function;
  if (plan.site != "outside") {
    char* end = nullptr;
    std::strtoull(plan.site.c_str(), &end, 16);
    if (plan.site.empty() || *end != '\0') return "call site '" + plan.site + "' is neither a hex offset nor outside";
  }
  if (plan.occurrence < 1) return "occurrence " + std::to_string(plan.occurrence) + " is not a call";
  for (unsigned i = 0; i < kRows[row].errorCount; ++i) {
    if (plan.error == kRows[row].errors[i].name) return std::string();
  }
  return "error " + plan.error + " is not one of " + plan.function + "'s";
}

MeetingResult CheckMeeting(const Plan& plan, const RunResult& run) {
  MeetingResult result;
  for (const std::string& note : run.notes) {
    if (note.rfind("# plan not followed", 0) == 0) {
      result.kind = Meeting::PlanRefused;
      result.why = "the plan library refused the plan: " + note.substr(2);
      return result;
    }
  }
  const Call* faulted = nullptr;
  int faults = 0;
  for (const Call& call : run.calls) {
    if (!call.faulted) continue;
    ++faults;
    faulted = &call;
  }
  if (faults == 0) {
    result.kind = Meeting::NotInjected;
    result.why = "no fault was injected (the run made " + std::to_string(run.calls.size()) + " calls)";
    return result;
  }
  // Which call of its function from its site the faulted call was, in this run.
  int occurrence = 0;
  for (const Call& call : run.calls) {
    if (call.function == faulted->function && call.site == faulted->site) ++occurrence;
    if (&call == faulted) break;
  }
  const std::string met = faulted->function + " +0x" + faulted->site + " #" + std::to_string(occurrence);
  if (faults > 1 || faulted->function != plan.function || faulted->site != plan.site || occurrence != plan.occurrence) {
    result.kind = Meeting::OtherCall;
    result.why = "planned " + plan.function + " +0x" + plan.site + " #" + std::to_string(plan.occurrence) + ", met " +
                 met + (faults > 1 ? " and " + std::to_string(faults - 1) + " more" : std::string());
    return result;
  }
  if (faulted->error.rfind("unknown:", 0) == 0) {
    result.kind = Meeting::UnknownError;
    result.why = met + ": the plan's error " + faulted->error.substr(8) + " is not one of its row's; nothing failed";
    return result;
  }
  if (faulted->error != plan.error) {
    result.kind = Meeting::OtherError;
    result.why = met + " failed with " + faulted->error + ", planned " + plan.error;
  }
  return result;
}

std::string HarnessProblem(const RunResult& run) {
  if (!run.startError.empty()) return "the harness could not start the run: " + run.startError;
  if (run.calls.empty()) return "the launcher made no call the plan library saw (0 calls)";
  // Only what Wine does on its own: an internal error of its process start, or a program that
  // ended with an exception before its own code logged a line. A start the launcher got wrong
  // (a path that names no program, an invalid handle) stays the launcher's.
  const bool ranOwnCode = run.setupRan || !run.emulatorRuns.empty();
  for (const std::string& note : run.notes) {
    if (note.rfind(kUnplannedFailureNote, 0) != 0) continue;
    const std::string what = note.substr(sizeof kUnplannedFailureNote - 1);
    if (what == "CreateProcessW error 1359" || (what.rfind("the started program ended with", 0) == 0 && !ranOwnCode)) {
      return "Wine broke the run: " + what;
    }
  }
  return std::string();
}

}  // namespace faults
