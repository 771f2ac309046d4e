// Which runs a sweep makes: positions chosen from a counting run, each call named by its site.
#pragma once
#include <string>
#include <vector>

#include "fault_runs.h"
#include "image_symbols.h"

namespace faults {

// A call of the counting run, named so that the name survives changes elsewhere in the code:
// the function called, the launcher function it was called from, and which of that pair's calls
// it was (1 = first).
struct SiteName {
  std::string function;
  std::string caller;  // demangled; the image offset in hex when no symbols are loaded
  int occurrence = 0;
  int siteCall = 0;  // which call of the function from this very call site (1 = first)
};

struct Position {
  long n = 0;  // order number in the counting run
  SiteName site;
  std::string offset;  // the call site in the image, hex
  std::string error;   // the name of one of the row's errors
  std::string why;     // first, last, seed <s>, pinned, every
};

// Every call of `calls` named. An allocation through operator new is named "new in <f>", <f> the
// first of its callers (Call::via) that is the launcher's own code rather than the runtime's
// string or container code (IsRuntimeFunction): that code's names and the number of its calls
// differ between the word sizes, the launcher function that asked does not.
std::vector<SiteName> NameCalls(const std::vector<Call>& calls, const ImageSymbols& symbols);

// Whether a demangled function name is the C++ runtime's (std::, __gnu_cxx::, operator new...).
bool IsRuntimeFunction(const std::string& name);

// Whether a pinned row's caller names `caller`: the whole name, or its start up to and with the
// '(' (the parameters left out, so a pin outlives a changed parameter list).
bool CallerMatches(const std::string& pinned, const std::string& caller);

// A kept row: a position that once broke an invariant, in the pinned-rows file's terms.
struct PinnedRow {
  std::string flow;
  SiteName site;
  std::string error;
};
// The rows of the file (lines "<flow> <function> <occurrence> <error> <caller>", '#' comments).
std::vector<PinnedRow> ReadPinnedRows(const std::wstring& path);

// The sampled sweep: every distinct call site (function and offset) with every error of its
// row (the first at its first call, the second at its last, the others between), a few calls
// from fixed seeds (chosen by their names, so the same calls whatever else moved), and the
// pinned rows of `flow`; a row whose call is no longer made goes to `unmet` (the sweep fails
// on it: the position it kept fixed is no longer tried).
std::vector<Position> SampledPositions(const std::vector<Call>& calls, const std::vector<SiteName>& names,
                                       const std::vector<PinnedRow>& pinned, const char* flow,
                                       std::vector<PinnedRow>& unmet);
// Neither sweep has a position at a call that is the C runtime's own (IsRuntimesOwnCall).
// The full sweep: every position, the errors of a row taken in turn by its calls (and the ones
// a site with few calls missed, at its first call).
std::vector<Position> AllPositions(const std::vector<Call>& calls, const std::vector<SiteName>& names);

// "install malloc #4 FAULT_ENOMEM from new in RunSetupAndWait(", as the file spells it.
std::string DescribePinned(const PinnedRow& row);

// "WriteFile from ExtractResourceToFile(...) #3 (+0x1a2b)".
std::string Describe(const Position& position);

}  // namespace faults
