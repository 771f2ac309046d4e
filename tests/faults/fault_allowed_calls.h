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

// The plan library's "# import not intercepted: <dll>!<name>" and "# lookup not intercepted:
// <name>" lines (`notes`) that name a call on neither list, as "import <dll>!<name>" or
// "lookup <name>".
std::vector<std::string> UnlistedCalls(const std::vector<std::string>& notes);

}  // namespace faults
