// The allowances of faulted runs, one row each, with the rule each stands for.
#include "fault_excuses.h"

#include <sstream>

namespace faults {

// Rows are tried in order and the first match decides, so their order matters. A
// GetFileAttributesW fault in PathExists during the removal fits both of the first two rows for a
// lasting error; it gets the first, and with it the code 1001. "*" stands for any function and an
// empty caller for any caller. The flag after the span says whether errors of a transient hold are
// covered too; only removal-leftover excludes them.
const Excuse kExcuses[] = {
    {"missing-program-keeps-folder", Allowance::KeepWorkFolder, "install cleanup", "GetFileAttributesW", "PathExists(",
     Span::Anywhere, true, 1001,
     "a setup program or cleanup file that cannot be found ends the flow with 1001 and keeps the work folder "
     "for inspection; an existence test that fails counts the file as missing"},
    {"removal-leftover", Allowance::KeepWorkFolder, "install cleanup", "*", "", Span::Removal, false, kUnfaultedCode,
     "at the end of the run, what cannot be removed stays and the run keeps its exit code; a transient "
     "hold is retried and must not leave anything"},
    {"library-not-loaded", Allowance::NoLibraryEntryCall, "cleanup", "LoadLibraryExW LoadLibraryW", "", Span::Anywhere,
     true, kUnfaultedCode, "-u3 passes over a cleanup library that does not load, and its result is unchanged"},
    {"library-entry-missing", Allowance::NoLibraryEntryCall, "cleanup", "GetProcAddress",
     "RunCleanupSteps(|(anonymous namespace)::FindEntry(",
     Span::AfterLibraryLoad, true, kUnfaultedCode,
     "-u3 passes over a cleanup library that lacks its entry, and its result is unchanged"},
    {"port-setting-unreadable", Allowance::OtherPortsDat, "install", "RegOpenKeyExA RegQueryValueExA RegEnumKeyExA", "",
     Span::Anywhere, true, kUnfaultedCode,
     "PORTS.dat records the port settings the registry shows; a key or value that cannot be read is recorded "
     "as not set, the file stays whole and the run's result is unchanged"},
    {"os-version-unreadable", Allowance::OtherExitCode, "install cleanup", "GetVersionExW", "CheckOsSupported(",
     Span::Anywhere, true, 102,
     "a system whose version cannot be read is not known to be supported: the run ends with 102 before "
     "anything is written"},
    {"administrator-unknown", Allowance::OtherExitCode, "install cleanup",
     "OpenProcessToken OpenThreadToken GetTokenInformation AllocateAndInitializeSid", "IsUserAdministrator(",
     Span::Anywhere, true, 104,
     "membership of Administrators that cannot be established counts as no administrator rights: the run "
     "ends with 104 before anything is written"},
    {"marker-unwritten", Allowance::FewerMarkers, "install", "RegOpenKeyExW RegSetValueExW", "", Span::AfterSetupStart,
     true, kUnfaultedCode,
     "the driver-mode markers are written after the setup has run; a marker that cannot be written is missing, "
     "and the run keeps the setup's result"},
    {"setup-run-failed-keeps-markers", Allowance::MarkersWithoutSetup, "install", "malloc",
     "new in RunSetupAndWait(|RunSetupAndWait(|new in IsNormalFormPath(|new in IsPlainFolderName(",
     Span::BeforeSetupStart, true, 1001,
     "the markers are written once the flow has come to the setup's run, also when that run fails before its "
     "program starts (here memory ran short inside it, or in its check of the program's path); the run ends with "
     "1001. Memory that ran short before (the setup's command line) ends the flow with no run and no markers"},
};
const unsigned kExcuseCount = sizeof kExcuses / sizeof kExcuses[0];

namespace {

// Splits on white space and compares whole words, so "cleanup" is found in "install cleanup" but
// part of a function's name never matches. An empty list matches nothing.
bool InList(const char* list, const std::string& word) {
  std::istringstream in(list);
  std::string item;
  while (in >> item) {
    if (item == "*" || item == word) return true;
  }
  return false;
}

// Whether `caller` starts with one of the row's caller names, separated by '|' (a function the
// compiler inlined on one word size is a caller of its own on the other).
bool CallerMatches(const std::string& names, const std::string& caller) {
  // An empty `names` matches every caller, because its single part is empty and every text starts
  // with that. For the same reason a stray '|' at either end of a row's list would open the row to
  // all callers.
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = names.find('|', begin);
    // rfind with position 0 tests the beginning only. The "(" that ends a name in the table
    // matters: "RunSetupAndWait(" fits any parameter list but not RunSetupAndWaitFor(int).
    if (caller.rfind(names.substr(begin, end == std::string::npos ? std::string::npos : end - begin), 0) == 0) {
      return true;
    }
    if (end == std::string::npos) return false;
    begin = end + 1;
  }
}

// Gives the place in the list, not the call number, of the earliest call of any of the functions.
// The size of the list means there was none, which callers must test before relying on the order.
std::size_t FirstIndexOf(const RunResult& run, std::initializer_list<const char*> functions) {
  for (std::size_t i = 0; i < run.calls.size(); ++i) {
    for (const char* f : functions) {
      if (run.calls[i].function == f) return i;
    }
  }
  return run.calls.size();
}

// The first faulted call by place in the list, or the size of the list if nothing was faulted.
std::size_t FaultedIndex(const RunResult& run) {
  for (std::size_t i = 0; i < run.calls.size(); ++i) {
    if (run.calls[i].faulted) return i;
  }
  return run.calls.size();
}

// The removal is judged by call number; the spans around the library load and the setup's start
// are judged by place in the list.
bool InSpan(Span span, const MetFault& fault, const RunResult& run, long removalStart) {
  switch (span) {
    case Span::Anywhere:
      return true;
    case Span::Removal:
      return InRemoval(fault, removalStart);
    case Span::AfterLibraryLoad: {
      const std::size_t loaded = FirstIndexOf(run, {"LoadLibraryExW", "LoadLibraryW"});
      // The strict comparison keeps the failed load itself out of this span. The last test is
      // needed because a log without a fault yields the list's size, which would otherwise count
      // as later than the load.
      return loaded < run.calls.size() && FaultedIndex(run) > loaded && FaultedIndex(run) < run.calls.size();
    }
    case Span::BeforeSetupStart: {
      // PORTS.dat's close is the flow's last step before the setup's run.
      std::size_t closed = run.calls.size();
      // Runs to the end to keep the last fclose. If one follows the fault, as in fclose, faulted
      // malloc, fclose, `closed` is 2 against 1 and the span is refused.
      for (std::size_t i = 0; i < run.calls.size(); ++i) {
        if (run.calls[i].function == "fclose") closed = i;
      }
      const std::size_t faulted = FaultedIndex(run);
      // The fault must come after that close, and the log must have no CreateProcessW anywhere,
      // not even a later or failed one.
      return closed < faulted && faulted < run.calls.size() &&
             FirstIndexOf(run, {"CreateProcessW"}) == run.calls.size();
    }
    case Span::AfterSetupStart: {
      const std::size_t started = FirstIndexOf(run, {"CreateProcessW"});
      // As with the library load, a fault on CreateProcessW itself is not after the start.
      return started < run.calls.size() && FaultedIndex(run) > started && FaultedIndex(run) < run.calls.size();
    }
  }
  return false;
}

}  // namespace

// Goes by the error's exact name alone. ERROR_ACCESS_DENIED is such a hold, so a folder left by it
// in the removal is not excused; FAULT_STATUS_CANNOT_DELETE is not one and may leave the folder.
bool IsTransientHold(const MetFault& fault) {
  // Any call: another program's hold shows as one of these wherever the launcher meets it, at
  // the open or at a query or change through a handle it already has.
  static const char* const kHoldErrors[] = {"ERROR_SHARING_VIOLATION",
                                            "ERROR_ACCESS_DENIED",
                                            "ERROR_LOCK_VIOLATION",
                                            "ERROR_DIR_NOT_EMPTY",
                                            "FAULT_STATUS_SHARING_VIOLATION",
                                            "FAULT_STATUS_ACCESS_DENIED",
                                            "FAULT_STATUS_DIRECTORY_NOT_EMPTY"};
  bool error = false;
  for (const char* name : kHoldErrors) error |= fault.error == name;
  return error;
}

// A `removalStart` of 0 or less means no removal is known, and no fault is then inside it. With a
// start of 50, call 50 already belongs to the removal.
bool InRemoval(const MetFault& fault, long removalStart) { return removalStart > 0 && fault.n >= removalStart; }

// Finds the first row that covers the fault, or null if none does. The exit code is not looked at
// here: the row found still has to be put to CodeAllowed. The pointer refers to the static table
// and is not to be freed.
const Excuse* FindExcuse(Allowance allowance, const char* flow, const MetFault& fault, const RunResult& run,
                         long removalStart) {
  for (const Excuse& excuse : kExcuses) {
    if (excuse.allows != allowance || !InList(excuse.flows, flow) || !InList(excuse.functions, fault.function))
      continue;
    if (!CallerMatches(excuse.caller, fault.caller)) continue;
    if (!excuse.transientErrors && IsTransientHold(fault)) continue;
    if (!InSpan(excuse.span, fault, run, removalStart)) continue;
    return &excuse;
  }
  return nullptr;
}

// A row with a fixed code accepts only that one: 102 for os-version-unreadable, even if the
// unfaulted run ended with 0. A row with kUnfaultedCode accepts only the unfaulted run's own code,
// so 1001 against 0 is refused.
bool CodeAllowed(const Excuse& excuse, unsigned long code, unsigned long unfaulted) {
  return code == (excuse.code == kUnfaultedCode ? unfaulted : excuse.code);
}

}  // namespace faults
