// The launcher's calls that the fault plan lets through uncounted, each with why it needs no
// fault: it cannot fail on a valid argument, or it has no failure to report. Every import of the
// launcher's module (by name or by ordinal) and every run-time lookup must be a row of
// fault_table.h or of this list; the counting run fails on a call that is on neither
// (UnlistedCalls), naming it, so a new call cannot slip past the sweep.
//
// One row a line: {"<dll>", "<name>", "<reason>"}; <name> is "#<ordinal>" for an import by
// ordinal; <dll> is "" for a run-time lookup (the plan library logs only the name).
#pragma once
#include <string>
#include <vector>

namespace faults {

struct AllowedCall {
  const char* module;
  const char* name;
  const char* reason;
};

extern const AllowedCall kAllowedCalls[];
extern const unsigned kAllowedCallCount;

// Rows of fault_table.h that the C runtime linked into the launcher calls too, where a fault
// would test the runtime's code, not the launcher's: a call from one of `callers` ('|' between,
// the function holding the call site as the symbols name it) is not a position of any sweep. The
// same function called from anywhere else, the launcher's own code or a site no symbol names, is
// faulted as any row's call is.
struct RuntimeCall {
  const char* function;
  const char* callers;
  const char* reason;
};

extern const RuntimeCall kRuntimeCalls[];
extern const unsigned kRuntimeCallCount;

// Whether a call of `function` from `caller` (as NameCalls names it) is the runtime's own.
bool IsRuntimesOwnCall(const std::string& function, const std::string& caller);

// The plan library's "# import not intercepted: <dll>!<name>" and "# lookup not intercepted:
// <name>" lines (`notes`) that name a call on neither list, as "import <dll>!<name>" or
// "lookup <name>".
std::vector<std::string> UnlistedCalls(const std::vector<std::string>& notes);

}  // namespace faults
