// The fault lane's checker on hand-made runs: a run that met no fault, another call or another
// error fails; each allowance of fault_excuses.h holds only for the faults it names. Prints one
// line per case and ends with "N passed, M failed".
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fault_excuses.h"
#include "fault_invariants.h"
#include "fault_meeting.h"
#include "fault_tally.h"

using namespace faults;

namespace {

// Each Expect call adds to exactly one of these two counters; wmain prints both at the end and
// takes the process exit code from g_failed alone.
int g_passed = 0;
int g_failed = 0;

// Records one case and carries on whether it held or not, so one failure does not hide the cases
// after it. `detail` is printed only on failure, but its argument is built on every call, so
// callers must pass an expression that is valid for a passing case too.
void Expect(bool ok, const std::string& what, const std::string& detail) {
  std::printf("%s: %s%s%s\n", ok ? "ok" : "FAILED", what.c_str(), ok ? "" : ": ", ok ? "" : detail.c_str());
  (ok ? g_passed : g_failed)++;
}

// Builds one entry of a run's call log. With `faultError` null the call keeps its default fault
// fields; any other text, even "unknown:...", marks it faulted. The number `n` is taken as given,
// so a caller has to keep the numbers and the order of the list consistent itself.
Call MakeCall(long n, const char* function, const char* site, const char* faultError = nullptr) {
  Call call;
  call.n = n;
  call.function = function;
  call.site = site;
  if (faultError != nullptr) {
    call.faulted = true;
    call.error = faultError;
  }
  return call;
}

// --- Meeting the plan ---

struct MeetingCase {
  // Printed after "meeting: " to identify the case; it has no influence on the check.
  const char* name;
  std::vector<Call> calls;
  std::vector<std::string> notes;
  Meeting expected;
};

// Checks three decisions in turn: whether a run met its plan, whether a plan can be followed at
// all, and whether a bad run is to be blamed on the harness or on the launcher.
void MeetingCases() {
  // All meeting cases share this plan: the second WriteFile from site 1a2b is to fail with
  // ERROR_DISK_FULL. The occurrence counts calls of that function from that site only. In the
  // first case calls 1 and 3 are therefore occurrences 1 and 2, and the CreateFileW between them
  // is not counted.
  const Plan plan{"WriteFile", "1a2b", 2, "ERROR_DISK_FULL"};
  const MeetingCase cases[] = {
      {"met: the second WriteFile from the site, with the planned error",
       {MakeCall(1, "WriteFile", "1a2b"), MakeCall(2, "CreateFileW", "1000"),
        MakeCall(3, "WriteFile", "1a2b", "ERROR_DISK_FULL")},
       {},
       Meeting::Met},
      {"no fault injected: the site made one call",
       {MakeCall(1, "WriteFile", "1a2b"), MakeCall(2, "CreateFileW", "1000")},
       {},
       Meeting::NotInjected},
      {"another site failed",
       {MakeCall(1, "WriteFile", "1a2b"), MakeCall(2, "WriteFile", "1c00", "ERROR_DISK_FULL")},
       {},
       Meeting::OtherCall},
      {"another function at the site failed",
       {MakeCall(1, "WriteFile", "1a2b"), MakeCall(2, "CreateFileW", "1a2b", "ERROR_DISK_FULL")},
       {},
       Meeting::OtherCall},
      {"the first call of the site failed, not the second",
       {MakeCall(1, "WriteFile", "1a2b", "ERROR_DISK_FULL"), MakeCall(2, "WriteFile", "1a2b")},
       {},
       Meeting::OtherCall},
      {"two calls failed",
       {MakeCall(1, "WriteFile", "1c00", "ERROR_DISK_FULL"), MakeCall(2, "WriteFile", "1a2b"),
        MakeCall(3, "WriteFile", "1a2b", "ERROR_DISK_FULL")},
       {},
       Meeting::OtherCall},
      {"another error of the row",
       {MakeCall(1, "WriteFile", "1a2b"), MakeCall(2, "WriteFile", "1a2b", "FAULT_SHORT_WRITE")},
       {},
       Meeting::OtherError},
      {"an error the row lacks: logged as unknown, nothing failed",
       {MakeCall(1, "WriteFile", "1a2b"), MakeCall(2, "WriteFile", "1a2b", "unknown:ERROR_DISK_FULL")},
       {},
       Meeting::UnknownError},
      {"the plan library refused the plan",
       {MakeCall(1, "WriteFile", "1a2b")},
       {"# plan not followed: FAULT_PLAN_SITE=WriteFile 1a2b 2"},
       Meeting::PlanRefused},
  };
  // Each case is a run holding nothing but its calls and notes, so the verdict can come only from
  // these two and the plan.
  for (const MeetingCase& c : cases) {
    RunResult run;
    run.calls = c.calls;
    run.notes = c.notes;
    const MeetingResult result = CheckMeeting(plan, run);
    // Besides the kind, the explanation must be empty exactly when the plan was met: a rejected
    // run without a reason fails the case, and so does a met one that carries a reason.
    Expect(result.kind == c.expected && (c.expected == Meeting::Met) == result.why.empty(),
           std::string("meeting: ") + c.name,
           "kind " + std::to_string(static_cast<int>(result.kind)) + ", " + result.why);
  }

  // Plans that cannot be followed are refused before a run; a caller outside the image can be planned.
  const struct {
    // The plans differ from the sound first one in one part at a time where they are to be
    // refused: a site that is not hexadecimal, an empty site, occurrence 0, an error not accepted
    // for WriteFile, and an unknown function. Occurrences thus count from 1.
    Plan plan;
    bool sound;
  } plans[] = {
      {{"WriteFile", "1a2b", 1, "ERROR_DISK_FULL"}, true},   {{"malloc", "outside", 3, "FAULT_ENOMEM"}, true},
      {{"WriteFile", "1a2z", 1, "ERROR_DISK_FULL"}, false},  {{"WriteFile", "", 1, "ERROR_DISK_FULL"}, false},
      {{"WriteFile", "1a2b", 0, "ERROR_DISK_FULL"}, false},  {{"WriteFile", "1a2b", 1, "ERROR_FILE_NOT_FOUND"}, false},
      {{"NoSuchCall", "1a2b", 1, "ERROR_DISK_FULL"}, false},
  };
  // PlanProblem answers with an empty text for a plan that can be followed and with the problem
  // otherwise, so emptiness has to agree with `sound`.
  for (const auto& p : plans) {
    const std::string problem = PlanProblem(p.plan);
    Expect(problem.empty() == p.sound,
           "plan " + p.plan.function + " " + p.plan.site + " #" + std::to_string(p.plan.occurrence) + " " +
               p.plan.error + (p.sound ? " is sound" : " is refused"),
           problem.empty() ? "accepted" : problem);
  }

  // Three minimal runs: one with a start error, one with neither a start error nor a call, and one
  // with a single call. Only the last is the launcher's responsibility, and it is the base of the
  // noted runs below.
  RunResult notStarted;
  notStarted.startError = "CreateProcessW failed (error 1359)";
  RunResult noCalls;
  RunResult started;
  started.calls = {MakeCall(1, "malloc", "2000")};
  Expect(!HarnessProblem(notStarted).empty(), "harness: a run the runner could not start is the harness's", "");
  Expect(!HarnessProblem(noCalls).empty(), "harness: a run with 0 calls is the harness's", "");
  Expect(HarnessProblem(started).empty(), "harness: a run that made calls is the launcher's", HarnessProblem(started));
  // The plan library's notes of a start Wine broke, and notes that say nothing of the kind.
  const struct {
    const char* note;
    bool ranOwnCode;  // the started stand-in logged its start
    // True where the note must put the blame on the harness. The same CreateProcessW note goes
    // either way by its error number: 1359 is the harness's, 6 and 2 are the launcher's.
    bool harness;
  } notes[] = {
      {"# unplanned failure: CreateProcessW error 1359", false, true},
      {"# unplanned failure: the started program ended with 0xc0000142", false, true},
      // A start the launcher got wrong, and a program that crashed in its own code.
      {"# unplanned failure: CreateProcessW error 6", false, false},
      {"# unplanned failure: CreateProcessW error 2", false, false},
      {"# unplanned failure: the started program ended with 0xc0000005", true, false},
      {"# lookup not intercepted: wine_get_version", false, false},
      {"# plan not followed: no such row", false, false},
  };
  for (const auto& n : notes) {
    // Both flows are tried because they leave different evidence that the started program ran: an
    // entry in emulatorRuns for the cleanup, setupRan for the install. For a note without such
    // evidence the two rounds build the same run and differ only in the printed name.
    for (const bool cleanup : {false, true}) {
      // Starts from the run that has a call. A run with 0 calls counts as the harness's whatever
      // its notes say, which would hide the effect of the note.
      RunResult noted = started;
      noted.notes = {n.note};
      if (n.ranOwnCode && cleanup) noted.emulatorRuns = {"VPESetup64.exe|/9"};
      if (n.ranOwnCode && !cleanup) noted.setupRan = true;
      // An empty answer means the launcher's, so it must come back empty exactly when `harness` is
      // false; hence the `!=`.
      Expect(HarnessProblem(noted).empty() != n.harness,
             std::string("harness: ") + (cleanup ? "-u3" : "install") + ", a run noting '" + n.note +
                 (n.ranOwnCode ? "' after the program logged its start" : "'") +
                 (n.harness ? " is Wine's" : " is the launcher's"),
             HarnessProblem(noted));
    }
  }
}

// --- The invariants and their allowances ---

// The unfaulted install: payload file a, PORTS.dat p, both markers, code 0; the removal starts
// at call 50.
Baseline InstallBaseline() {
  // The cases below are written against these values: a changed file, marker or exit code here
  // changes which of them count as deviations.
  Baseline b;
  b.payloadFiles = {"setup.exe|10|aa"};
  b.portsDat = "p";
  b.markers = {"CustomerType=2", "KM=1"};
  // InRemoval compares call numbers with this one, inclusively. The cases that put their fault at
  // call 55 or 60 are inside the removal, and the one at call 20 is before it.
  b.removalStart = 50;
  b.exitCode = 0;
  return b;
}

// A run that went like the unfaulted one, with `fault` at call `n` (which the calls list holds).
RunResult InstallRun(const MetFault& fault, unsigned long code, bool setupRan) {
  // With `setupRan` false the report and the markers stay empty, as after a run that ended before
  // the setup started. A case that needs other contents changes the returned run before it is
  // checked.
  RunResult run;
  run.outcome.started = true;
  run.outcome.exitCode = code;
  run.calls.push_back(MakeCall(5, "CreateFileW", "100"));
  if (setupRan) {
    // The CreateProcessW entry is what InSpan looks for as the start of the setup, so it is logged
    // only together with setupRan.
    run.calls.push_back(MakeCall(10, "CreateProcessW", "200"));
    run.setupRan = true;
    run.report.emplace("file", "setup.exe|10|aa");
    run.report.emplace("ports_dat", "p");
    run.report.emplace("ports_format", "ok");
    // Same markers as the baseline but in the opposite order, so these runs pass only if the
    // comparison does not depend on the order.
    run.markers = {"KM=1", "CustomerType=2"};
  }
  // The fault goes last in the list whatever its number. InSpan orders calls by their place in the
  // list, InRemoval by their number: a fault at call 9 in a run with `setupRan` still stands after
  // CreateProcessW at call 10. The caller's name is not logged here; it reaches the check through
  // the MetFault.
  run.calls.push_back(MakeCall(fault.n, fault.function.c_str(), "300", fault.error.c_str()));
  return run;
}

// Relies on each violation text beginning with the one digit of its invariant. Only that first
// character is compared, so the wording after it is free to change.
bool HasInvariant(const std::vector<std::string>& found, char number) {
  for (const std::string& v : found) {
    if (!v.empty() && v[0] == number) return true;
  }
  return false;
}

// Makes the detail text of a failed case; an empty list gives "no violation", so that a case which
// wrongly passed does not print an empty reason.
std::string Joined(const std::vector<std::string>& found) {
  std::string text;
  for (const std::string& v : found) text += (text.empty() ? "" : "; ") + v;
  return text.empty() ? "no violation" : text;
}

// One faulted install and the verdict it must get. The code, the setup's start and the leftover
// folder are set separately from the fault, so that one fault can be paired with an allowed and a
// forbidden result.
struct InstallCase {
  const char* name;
  MetFault fault;
  unsigned long code;
  bool setupRan;
  bool leftovers;
  // Each character is one invariant number: "25" asks for a violation of 2 and one of 5.
  const char* brokenInvariants;  // the invariants that must be broken ("" for a pass)
};

// The caller as the symbols name it, with its parameters. The row in kExcuses holds only the
// beginning "PathExists(", so these cases also exercise the prefix match.
const char kPathExists[] = "PathExists(std::wstring const&)";

// Runs the table of single faults first, then runs that need more than the table can express:
// changed markers or PORTS.dat, a run without a fault, and markers without a started setup.
void InstallCases() {
  // The flow is picked by position: the install must stay first in kFlows and the cleanup second,
  // or these cases would be checked against the other flow's rules.
  const Flow& install = kFlows[0];
  const Baseline baseline = InstallBaseline();
  // clang-format off
  const InstallCase cases[] = {
      // name; fault: function, caller, error, call; code; setup ran; folder stayed; broken
      // One transient hold in the end-of-run removal: absorbed, or the run fails.
      {"removal, sharing violation, folder gone, code stands",
       {"NtOpenFile", "RemoveTree", "FAULT_STATUS_SHARING_VIOLATION", 60}, 0, true, false, ""},
      {"removal, sharing violation, folder stayed",
       {"NtOpenFile", "RemoveTree", "FAULT_STATUS_SHARING_VIOLATION", 60}, 0, true, true, "5"},
      {"removal, access denied, folder stayed",
       {"DeleteFileW", "RemoveTree", "ERROR_ACCESS_DENIED", 55}, 0, true, true, "5"},
      {"removal, sharing violation, folder gone, code changed to 1001",
       {"NtOpenFile", "RemoveTree", "FAULT_STATUS_SHARING_VIOLATION", 60}, 1001, true, false, "2"},
      // Whatever call meets it, one transient error in the removal is retried away: no call's
      // transient error is a reason for the folder to stay.
      {"removal, access denied on a held handle's query, folder stayed",
       {"NtQueryInformationFile", "IdentifyOpenEntry", "FAULT_STATUS_ACCESS_DENIED", 60}, 0, true, true, "5"},
      {"removal, access denied on a held handle's query, folder gone, code stands",
       {"NtQueryInformationFile", "IdentifyOpenEntry", "FAULT_STATUS_ACCESS_DENIED", 60}, 0, true, false, ""},
      {"removal, access denied listing a folder, folder stayed",
       {"NtQueryDirectoryFile", "ListFolderEntries", "FAULT_STATUS_ACCESS_DENIED", 60}, 0, true, true, "5"},
      {"removal, access denied reading a handle's information, folder stayed",
       {"GetFileInformationByHandle", "RemoveTree", "ERROR_ACCESS_DENIED", 60}, 0, true, true, "5"},
      {"removal, lock violation, folder stayed",
       {"WriteFile", "RemoveTree", "ERROR_LOCK_VIOLATION", 60}, 0, true, true, "5"},
      {"removal, folder not yet empty, folder stayed",
       {"RemoveDirectoryW", "RemoveTree", "ERROR_DIR_NOT_EMPTY", 60}, 0, true, true, "5"},
      // A lasting error in the removal may leave the folder, never change the code.
      {"removal, cannot delete, folder stayed, code stands",
       {"NtSetInformationFile", "RemoveTree", "FAULT_STATUS_CANNOT_DELETE", 60}, 0, true, true, ""},
      {"removal, cannot delete, folder stayed, code changed to 1001",
       {"NtSetInformationFile", "RemoveTree", "FAULT_STATUS_CANNOT_DELETE", 60}, 1001, true, true, "25"},
      {"before the removal, cannot delete, folder stayed",
       {"NtSetInformationFile", "RemoveTree", "FAULT_STATUS_CANNOT_DELETE", 20}, 1001, false, true, "5"},
      // The existence test of the setup: 1001 and the folder kept, nothing else.
      {"existence test fails: 1001, folder kept",
       {"GetFileAttributesW", kPathExists, "ERROR_ACCESS_DENIED", 8}, 1001, false, true, ""},
      {"existence test fails: folder kept with code 0",
       {"GetFileAttributesW", kPathExists, "ERROR_ACCESS_DENIED", 8}, 0, false, true, "35"},
      {"GetFileAttributesW elsewhere: folder kept",
       {"GetFileAttributesW", "MakeWorkFolder", "ERROR_ACCESS_DENIED", 8}, 1001, false, true, "5"},
      // After a fault: the unfaulted code or 1001.
      {"a fault that made the run fail: 1001",
       {"CreateFileW", "ExtractResourceToFile", "ERROR_DISK_FULL", 7}, 1001, false, false, ""},
      {"a file fault that turned the run into 104",
       {"CreateFileW", "ExtractResourceToFile", "ERROR_DISK_FULL", 7}, 104, false, false, "2"},
      {"a file fault that turned the run into 102",
       {"CreateFileW", "ExtractResourceToFile", "ERROR_DISK_FULL", 7}, 102, false, false, "2"},
      // A check that cannot be made refuses the run with its own code, and only that check.
      {"the system version unreadable: 102",
       {"GetVersionExW", "CheckOsSupported()", "ERROR_INSUFFICIENT_BUFFER", 7}, 102, false, false, ""},
      {"the system version unreadable: 104",
       {"GetVersionExW", "CheckOsSupported()", "ERROR_INSUFFICIENT_BUFFER", 7}, 104, false, false, "2"},
      {"the token unreadable: 104",
       {"OpenProcessToken", "IsUserAdministrator()", "ERROR_ACCESS_DENIED", 7}, 104, false, false, ""},
      {"a token read elsewhere: 104",
       {"OpenProcessToken", "ReadFolderOwner()", "ERROR_ACCESS_DENIED", 7}, 104, false, false, "2"},
      // Markers: fewer only when the fault hit a marker write after the setup.
      {"marker write after the setup fails: fewer markers",
       {"RegSetValueExW", "WriteModeMarkers", "ERROR_ACCESS_DENIED", 40}, 0, true, false, ""},
      // The marker row keeps the setup's result: fewer markers and another code is no pass.
      {"marker write after the setup fails: fewer markers, code changed to 1001",
       {"RegSetValueExW", "WriteModeMarkers", "ERROR_ACCESS_DENIED", 40}, 1001, true, false, "6"},
  };
  // clang-format on
  for (const InstallCase& c : cases) {
    // A fresh run for every case, so that leftovers or markers changed for one do not reach the
    // next.
    RunResult run = InstallRun(c.fault, c.code, c.setupRan);
    // A folder that stayed shows as its own entry and the payload file inside it.
    if (c.leftovers) run.leftovers = {"{work}\\", "setup.exe|10|aa"};
    // The name selects behaviour here: a case whose name begins with "marker" gets a run that
    // lacks CustomerType=2. Renaming such a case, or starting another one's name with that word,
    // changes what is tested.
    if (std::string(c.name).rfind("marker", 0) == 0) run.markers = {"KM=1"};
    const std::vector<std::string> found = CheckRun(install, baseline, run, &c.fault);
    // First the plain verdict: no violations where none are expected, and at least one where some
    // are.
    bool ok = std::string(c.brokenInvariants).empty() == found.empty();
    // Then each expected number must be found. A violation beyond those listed does not fail the
    // case, so the string names the least that must be caught.
    for (const char* n = c.brokenInvariants; *n != '\0'; ++n) ok = ok && HasInvariant(found, *n);
    Expect(ok, std::string("install: ") + c.name + (found.empty() ? ": passes" : ": caught"), Joined(found));
  }

  // Fewer markers without a marker fault, and a PORTS.dat that differs without a registry fault.
  {
    // A file call matches neither the row for missing markers nor the one for another PORTS.dat,
    // since both list registry functions only. One fault therefore serves for both deviations.
    const MetFault fault{"CreateFileW", "WritePortsFile", "ERROR_ACCESS_DENIED", 9};
    RunResult run = InstallRun(fault, 0, true);
    run.markers = {"KM=1"};
    Expect(HasInvariant(CheckRun(install, baseline, run, &fault), '6'),
           "install: fewer markers after another fault: caught", Joined(CheckRun(install, baseline, run, &fault)));
    RunResult ports = InstallRun(fault, 0, true);
    // The old entry is erased first because emplace does not overwrite an entry with the same key;
    // without this the report would still hold "p".
    ports.report.erase("ports_dat");
    ports.report.emplace("ports_dat", "q");
    Expect(HasInvariant(CheckRun(install, baseline, ports, &fault), '3'),
           "install: another PORTS.dat after a file fault: caught", Joined(CheckRun(install, baseline, ports, &fault)));
    // Matches the port-setting-unreadable row: the function is in its list, its caller text is
    // empty and so fits ReadPortSettings, and its span is the whole run.
    const MetFault registry{"RegQueryValueExA", "ReadPortSettings", "ERROR_FILE_NOT_FOUND", 9};
    RunResult read = InstallRun(registry, 0, true);
    read.report.erase("ports_dat");
    read.report.emplace("ports_dat", "q");
    Expect(CheckRun(install, baseline, read, &registry).empty(),
           "install: another PORTS.dat after a registry read fault: passes",
           Joined(CheckRun(install, baseline, read, &registry)));
    // Recorded as not set, the run's result unchanged: not with another code.
    read.outcome.exitCode = 1001;
    Expect(HasInvariant(CheckRun(install, baseline, read, &registry), '4'),
           "install: another PORTS.dat after a registry read fault, code changed to 1001: caught",
           Joined(CheckRun(install, baseline, read, &registry)));
  }
  // No fault at all: nothing is allowed.
  {
    // Needed only because InstallRun appends a faulted call. That call is the last entry, so the
    // pop_back below removes exactly it and leaves a log without a fault.
    const MetFault none{"CreateFileW", "X", "ERROR_ACCESS_DENIED", 5};
    RunResult run = InstallRun(none, 0, true);
    run.calls.pop_back();
    run.leftovers = {"{work}\\"};
    // The null pointer tells CheckRun that no fault was planned, and a leftover folder must then
    // be a violation of invariant 5.
    Expect(HasInvariant(CheckRun(install, baseline, run, nullptr), '5'), "install: unfaulted, folder stayed: caught",
           Joined(CheckRun(install, baseline, run, nullptr)));
  }
  // Markers from a setup run that failed before its program started: only after PORTS.dat was
  // closed, only for an allocation inside the setup's run (not the command line's, after which
  // the flow ends with no run and no markers), only the unfaulted run's markers, only with 1001.
  {
    // An allocation is named by the function it was made in, with "new in " before it. The row
    // holds that prefix and the opening parenthesis, so added parameters still match while
    // RunSetupAndWaitFor does not.
    const char* const kRunSetup = "new in RunSetupAndWait(std::wstring const&, std::wstring const&)";
    struct MarkerCase {
      const char* name;
      const char* function;
      const char* caller;
      bool portsClosed;  // PORTS.dat's fclose came before the fault
      // What the run left in the registry. Here the setup never starts, so markers being present
      // is the deviation to be judged, and an empty list is the ordinary result.
      std::vector<std::string> markers;
      unsigned long code;
      // When false, the run must be caught by invariant 6 in particular; a violation of another
      // number alone is not enough.
      bool passes;
    };
    // The complete set of the baseline. The cases with one marker fewer or one more show that the
    // allowance covers this set as a whole.
    const std::vector<std::string> both = {"KM=1", "CustomerType=2"};
    // clang-format off
    const MarkerCase cases[] = {
        {"allocation in the setup's run, unfaulted markers, 1001", "malloc", kRunSetup, true, both, 1001, true},
        {"allocation in the setup's run, no markers, 1001", "malloc", kRunSetup, true, {}, 1001, true},
        {"allocation in the setup's run taking one more parameter, unfaulted markers, 1001", "malloc",
         "new in RunSetupAndWait(std::wstring const&, std::wstring const&, wchar_t const*)", true, both, 1001, true},
        {"allocation in the setup's check of the program's path, unfaulted markers, 1001", "malloc",
         "new in IsNormalFormPath(std::wstring const&)", true, both, 1001, true},
        {"allocation in the setup's run, unfaulted markers, code 0", "malloc", kRunSetup, true, both, 0, false},
        {"allocation in the setup's run, one marker only", "malloc", kRunSetup, true, {"KM=1"}, 1001, false},
        {"allocation in the setup's run, a marker the unfaulted run did not write", "malloc", kRunSetup, true,
         {"KM=1", "CustomerType=2", "Other=1"}, 1001, false},
        {"allocation in the setup's command line after PORTS.dat, unfaulted markers", "malloc",
         "new in BuildSetupCommandLine(std::wstring const&, std::wstring const&, std::wstring const&)", true, both,
         1001, false},
        {"allocation in the setup's command line after PORTS.dat, no markers", "malloc",
         "new in BuildSetupCommandLine(std::wstring const&, std::wstring const&, std::wstring const&)", true, {},
         1001, true},
        {"allocation in a function named like the setup's run, unfaulted markers", "malloc",
         "new in RunSetupAndWaitFor(int)", true, both, 1001, false},
        {"allocation before PORTS.dat was closed, unfaulted markers", "malloc", kRunSetup, false, both, 1001, false},
        {"a file call after PORTS.dat, unfaulted markers", "CreateFileW", "RunSetupAndWait(", true, both, 1001,
         false},
    };
    // clang-format on
    for (const MarkerCase& c : cases) {
      // Gives the fault an error that suits its function. Building a std::string makes the
      // comparison one of text; two const char pointers would be compared by address.
      const MetFault fault{c.function, c.caller, c.function == std::string("malloc") ? "FAULT_ENOMEM"
                                                                                      : "ERROR_DISK_FULL", 30};
      // `setupRan` is false so that the log has no CreateProcessW; the row's span refuses a run
      // that contains one.
      RunResult run = InstallRun(fault, c.code, false);
      // Inserted just before the last entry, which is the fault, so the log reads calls 5, 20, 30.
      // Appended after the fault, the close would not count as having come first, since InSpan
      // goes by list position.
      if (c.portsClosed) run.calls.insert(run.calls.end() - 1, MakeCall(20, "fclose", "400"));
      run.markers = c.markers;
      const std::vector<std::string> found = CheckRun(install, baseline, run, &fault);
      // A passing case must show no violation at all, whereas a caught one needs only invariant 6
      // among those found.
      Expect(c.passes ? found.empty() : HasInvariant(found, '6'),
             std::string("install: ") + c.name + (c.passes ? ": passes" : ": caught"), Joined(found));
    }
  }
}

// Covers the two allowances for a cleanup that never called the library's entry, each with near
// misses: a lookup before the load, another caller, another function and a changed exit code.
void CleanupCases() {
  const Flow& cleanup = kFlows[1];
  Baseline baseline;
  baseline.payloadFiles = {"PQCOMUSBCLN.dll|5|cc"};
  // The faults below are at calls 30 and 31, before the removal, so the allowance for leftovers
  // plays no part in these cases.
  baseline.removalStart = 50;
  struct Case {
    const char* name;
    MetFault fault;
    bool libraryLoaded;  // a LoadLibraryExW call before the fault
    // The exit code the unfaulted run is taken to have had; the faulted run ends with 0 in every
    // case.
    unsigned long unfaultedCode;
    bool passes;
  } cases[] = {
      {"the library does not load: 0 without the entry",
       {"LoadLibraryExW", "LoadCleanupLibrary", "ERROR_MOD_NOT_FOUND", 30},
       false,
       0,
       true},
      // Its result is unchanged: a run that did not end as the unfaulted one is no pass.
      {"the library does not load: 0 without the entry, where the unfaulted run ended with 106",
       {"LoadLibraryExW", "LoadCleanupLibrary", "ERROR_MOD_NOT_FOUND", 30},
       false,
       106,
       false},
      {"the entry's lookup fails after the load: 0 without the entry",
       {"GetProcAddress", "RunCleanupSteps(CleanupFlowSteps const&)", "ERROR_PROC_NOT_FOUND", 31},
       true,
       0,
       true},
      {"the entry's lookup fails after the load, named as in the 32-bit file: 0 without the entry",
       {"GetProcAddress", "(anonymous namespace)::FindEntry(void*, char const*)", "ERROR_PROC_NOT_FOUND", 31},
       true,
       0,
       true},
      {"a lookup of FindEntry before the load: caught",
       {"GetProcAddress", "(anonymous namespace)::FindEntry(void*, char const*)", "ERROR_PROC_NOT_FOUND", 31},
       false,
       0,
       false},
      {"a lookup of RunCleanupSteps before the load: caught",
       {"GetProcAddress", "RunCleanupSteps(CleanupFlowSteps const&)", "ERROR_PROC_NOT_FOUND", 31},
       false,
       0,
       false},
      {"another lookup after the load: caught", {"GetProcAddress", "Nt()", "ERROR_PROC_NOT_FOUND", 31}, true, 0, false},
      {"a file write fault: caught", {"WriteFile", "ExtractResourceToFile", "ERROR_DISK_FULL", 31}, true, 0, false},
  };
  for (const Case& c : cases) {
    // Built by hand because InstallRun fills in the report and markers of an install, which a
    // cleanup run does not have.
    RunResult run;
    run.outcome.started = true;
    run.outcome.exitCode = 0;
    run.calls.push_back(MakeCall(20, "CreateFileW", "100"));
    // Logged ahead of the fault, since the row for a missing entry asks for a load at an earlier
    // place in the list. Where the load is itself the faulted call, this extra one is left out.
    if (c.libraryLoaded) run.calls.push_back(MakeCall(29, "LoadLibraryExW", "200"));
    run.calls.push_back(MakeCall(c.fault.n, c.fault.function.c_str(), "300", c.fault.error.c_str()));
    run.emulatorRuns = {"ran"};
    run.emulatorFiles = baseline.payloadFiles;
    // The baseline is shared by all cases and only its code is replaced each time. With 106 the
    // run's 0 is no longer the unfaulted result, so the load failure that passes with 0 must be
    // caught.
    baseline.exitCode = c.unfaultedCode;
    const std::vector<std::string> found = CheckRun(cleanup, baseline, run, &c.fault);
    // A case that must not pass has to be caught by invariant 3, not by just any violation.
    Expect(found.empty() == c.passes && (c.passes || HasInvariant(found, '3')), std::string("cleanup: ") + c.name,
           Joined(found));
  }
}

// --- The closing lines ---

// A harness failure fails the sweep and is named apart from the violations; a listed run
// neither passes nor fails it.
void ClosingCases() {
  // A harness failure is counted in `failed` as well as in `harness`. The violations of the first
  // line are the difference, 1 - 1 = 0, while the last line shows all failures, 1.
  Tally harnessOnly;
  harnessOnly.runs = 10;
  harnessOnly.failed = 1;
  harnessOnly.harness = 1;
  harnessOnly.restarted = 1;
  // Listed runs are not in `failed`, so this tally has to pass in both forms.
  Tally listedOnly;
  listedOnly.runs = 10;
  listedOnly.listed = 2;
  // Failed without a harness share: 1 - 0 gives one violation in both lines.
  Tally violation;
  violation.runs = 10;
  violation.failed = 1;
  const struct {
    const char* name;
    Tally tally;
    // Failures of the counting runs, which belong to no faulted run. They add to the violations,
    // so an empty tally with one of them reads "0 runs, 1 violations" and does not pass.
    int countingFailures;
    bool all;
    // Compared in full, with both lines and their line ends, so any change in wording or order of
    // the closing lines must be made here too.
    const char* text;
    bool passed;
  } cases[] = {
      {"every position, one harness failure", harnessOnly, 0, true,
       "10 runs, 0 violations, 0 listed, 0 re-planned, 1 restarted, 1 harness failures\n10 runs, 1 violations\n", false},
      {"sampled, one harness failure", harnessOnly, 0, false,
       "11 passed, 1 failed, 0 listed, 0 re-planned, 1 restarted, 1 harness failures\n11 passed, 1 failed\n", false},
      {"every position, two listed", listedOnly, 0, true,
       "10 runs, 0 violations, 2 listed, 0 re-planned, 0 restarted, 0 harness failures\n10 runs, 0 violations\n", true},
      {"sampled, two listed", listedOnly, 0, false,
       "10 passed, 0 failed, 2 listed, 0 re-planned, 0 restarted, 0 harness failures\n10 passed, 0 failed\n", true},
      {"every position, one violation", violation, 0, true,
       "10 runs, 1 violations, 0 listed, 0 re-planned, 0 restarted, 0 harness failures\n10 runs, 1 violations\n", false},
      {"every position, a broken counting run", Tally{}, 1, true,
       "0 runs, 1 violations, 0 listed, 0 re-planned, 0 restarted, 0 harness failures\n0 runs, 1 violations\n", false},
  };
  for (const auto& c : cases) {
    // The last argument of the sampled form adds 2 to the passes. With one failure that gives 10 -
    // 1 + 2 = 11 passed; with two listed runs, which are not counted as passed, 10 - 2 + 2 = 10.
    const Closing closing = c.all ? EveryPositionClosing(c.tally, c.countingFailures)
                                  : SampledClosing(c.tally, c.countingFailures, 2);
    Expect(closing.text == c.text && closing.passed == c.passed,
           std::string("closing: ") + c.name + (c.passed ? ": passes" : ": fails"),
           closing.text + (closing.passed ? "(passes)" : "(fails)"));
  }
}

}  // namespace

// Every group runs even after a failure, and the exit code is 0 only if no case failed.
int wmain() {
  MeetingCases();
  InstallCases();
  CleanupCases();
  ClosingCases();
  std::printf("%d passed, %d failed\n", g_passed, g_failed);
  return g_failed == 0 ? 0 : 1;
}
