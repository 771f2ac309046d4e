// Naming and choosing the sweep's positions on hand-made counting runs: an allocation is named
// by the launcher function that asked for it, alike on both word sizes and whatever else
// allocates; a pinned row matches only its call and reports itself when no call matches; the
// C runtime's own calls of a row are no position, the launcher's calls of the same function are.
// Prints one line per case and ends with "N passed, M failed".
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fault_positions.h"

using namespace faults;

namespace {

int g_passed = 0;
int g_failed = 0;

void Expect(bool ok, const std::string& what, const std::string& detail) {
  std::printf("%s: %s%s%s\n", ok ? "ok" : "FAILED", what.c_str(), ok ? "" : ": got ", ok ? "" : detail.c_str());
  (ok ? g_passed : g_failed)++;
}

const char kRunSetup[] = "RunSetupAndWait(std::wstring const&, std::wstring const&)";
const char kCommandLine[] = "BuildSetupCommandLine(std::wstring const&, std::wstring const&, std::wstring const&)";

// One image holding the runtime's allocation and string code of both word sizes beside a few
// launcher functions.
const ImageSymbols& Symbols() {
  static const ImageSymbols symbols = ImageSymbols::Of({
      {0x1000, "operator new(unsigned long long)"},
      {0x1100, "operator new(unsigned int)"},
      {0x2000, "std::__cxx11::basic_string<wchar_t, std::char_traits<wchar_t>, std::allocator<wchar_t> >"
               "::reserve(unsigned long long)"},
      {0x2100, "std::__cxx11::basic_string<wchar_t, std::char_traits<wchar_t>, std::allocator<wchar_t> >"
               "::reserve(unsigned int)"},
      {0x2200, "void std::__cxx11::basic_string<wchar_t, std::char_traits<wchar_t>, std::allocator<wchar_t> >"
               "::_M_construct<wchar_t const*>(wchar_t const*, wchar_t const*, std::forward_iterator_tag)"},
      {0x3000, kRunSetup},
      {0x3400, kCommandLine},
      {0x4000, "__gcc_register_frame"},
      {0x4100, "wWinMain"},
      {0x4200, "setlocale_codepage_hack"},
      {0x5000, "ReadFolder(void*)"},
  });
  return symbols;
}

Call MakeCall(long n, const char* function, const char* site, const char* via = "") {
  Call call;
  call.n = n;
  call.function = function;
  call.site = site;
  call.via = via;
  return call;
}

std::string NameOf(const SiteName& name) {
  return name.function + " from " + name.caller + " #" + std::to_string(name.occurrence);
}

void RuntimeFunctions() {
  const struct {
    const char* name;
    bool runtime;
  } cases[] = {
      {"operator new(unsigned int)", true},
      {"std::__cxx11::basic_string<wchar_t>::reserve(unsigned long long)", true},
      {"void std::__cxx11::basic_string<wchar_t>::_M_construct<wchar_t const*>(wchar_t const*)", true},
      {"std::vector<int, std::allocator<int> >& std::vector<int, std::allocator<int> >::operator=(int)", true},
      {"std::(anonymous namespace)::pool::allocate(unsigned long long)", true},
      {"__gnu_cxx::__verbose_terminate_handler()", true},
      {"RunSetupAndWait(std::wstring const&, std::wstring const&)", false},
      {"LoadResourceString[abi:cxx11](HINSTANCE__*, unsigned short)", false},
      {"(anonymous namespace)::Nt()", false},
      {"std_like_name(int)", false},
      {"wWinMain", false},
  };
  for (const auto& c : cases) {
    Expect(IsRuntimeFunction(c.name) == c.runtime,
           std::string(c.name) + (c.runtime ? " is the runtime's" : " is the launcher's"),
           c.runtime ? "the launcher's" : "the runtime's");
  }
}

// The same run as the 64-bit and the 32-bit file make it (the runtime's string code has other
// names and takes another path), and once more with an allocation more before the setup's run.
void AllocationNames() {
  const struct {
    const char* name;
    std::vector<Call> calls;
  } runs[] = {
      {"64-bit",
       {MakeCall(1, "malloc", "1010", "3410"), MakeCall(2, "malloc", "1010", "2010,3010"),
        MakeCall(3, "malloc", "1010", "2210,3010,3410")}},
      {"32-bit",
       {MakeCall(1, "malloc", "1110", "2210,3410"), MakeCall(2, "malloc", "1110", "2110,2210,3010"),
        MakeCall(3, "malloc", "1110", "2210,3010")}},
      {"64-bit, an allocation more before",
       {MakeCall(1, "malloc", "1010", "3410"), MakeCall(2, "malloc", "1010", "2010,5010"),
        MakeCall(3, "malloc", "1010", "2010,3010"), MakeCall(4, "malloc", "1010", "2210,3010,3410")}},
  };
  const std::vector<std::string> expected = {
      std::string("malloc from new in ") + kCommandLine + " #1",
      std::string("malloc from new in ") + kRunSetup + " #1",
      std::string("malloc from new in ") + kRunSetup + " #2",
  };
  for (const auto& run : runs) {
    std::vector<std::string> got;
    for (const SiteName& name : NameCalls(run.calls, Symbols())) {
      if (name.caller.find("ReadFolder") == std::string::npos) got.push_back(NameOf(name));
    }
    std::string text;
    for (const std::string& g : got) text += "; " + g;
    Expect(got == expected, std::string("allocations named by the launcher's caller, ") + run.name, text);
  }

  // Where no launcher function is on the stack, the nearest caller names it; without one the
  // allocation is operator new's; a direct call is named by its own function; outside, as such.
  const struct {
    Call call;
    std::string caller;
  } single[] = {
      {MakeCall(1, "malloc", "1010", "2010"),
       "new in std::__cxx11::basic_string<wchar_t, std::char_traits<wchar_t>, std::allocator<wchar_t> >"
       "::reserve(unsigned long long)"},
      {MakeCall(1, "malloc", "1010"), "operator new(unsigned long long)"},
      {MakeCall(1, "malloc", "5010"), "ReadFolder(void*)"},
      {MakeCall(1, "malloc", "outside"), "outside"},
  };
  for (const auto& s : single) {
    const std::vector<SiteName> names = NameCalls({s.call}, Symbols());
    Expect(names.size() == 1 && names[0].caller == s.caller,
           "malloc at " + s.call.site + " via '" + s.call.via + "' is named " + s.caller,
           names.empty() ? "nothing" : names[0].caller);
  }
}

void PinnedRows() {
  const struct {
    const char* pinned;
    const char* caller;
    bool matches;
  } callers[] = {
      {"new in RunSetupAndWait(", "new in RunSetupAndWait(std::wstring const&, std::wstring const&)", true},
      {"new in RunSetupAndWait(", "new in RunSetupAndWait(std::wstring const&, std::wstring const&, wchar_t const*)",
       true},
      {"new in RunSetupAndWait(", "new in RunSetupAndWaitFor(int)", false},
      {"new in RunSetupAndWait(", "RunSetupAndWait(std::wstring const&)", false},
      {"new in RunSetup", "new in RunSetupAndWait(std::wstring const&)", false},
      {"PathExists(std::wstring const&)", "PathExists(std::wstring const&)", true},
      {"PathExists(std::wstring const&)", "PathExists(std::wstring const&, int)", false},
  };
  for (const auto& c : callers) {
    Expect(CallerMatches(c.pinned, c.caller) == c.matches,
           std::string("pin '") + c.pinned + (c.matches ? "' names '" : "' does not name '") + c.caller + "'",
           c.matches ? "no match" : "a match");
  }

  const std::vector<Call> calls = {MakeCall(1, "malloc", "1010", "2010,3010"),
                                   MakeCall(2, "malloc", "1010", "2010,3010"),
                                   MakeCall(3, "CreateFileW", "5020")};
  const std::vector<SiteName> names = NameCalls(calls, Symbols());
  const auto row = [](const char* flow, const char* function, int occurrence, const char* caller) {
    PinnedRow r;
    r.flow = flow;
    r.site.function = function;
    r.site.occurrence = occurrence;
    r.site.caller = caller;
    r.error = "FAULT_ENOMEM";
    return r;
  };
  const struct {
    const char* name;
    PinnedRow row;
    long metAt;  // the call the row's position is at, 0: unmet
  } cases[] = {
      {"the second allocation of the setup's run", row("install", "malloc", 2, "new in RunSetupAndWait("), 2},
      {"the third allocation of the setup's run, which makes two", row("install", "malloc", 3, "new in RunSetupAndWait("),
       0},
      {"an allocation of a function no longer called", row("install", "malloc", 1, "new in OldHelper("), 0},
      {"another function from the same caller", row("install", "calloc", 1, "new in RunSetupAndWait("), 0},
  };
  for (const auto& c : cases) {
    std::vector<PinnedRow> unmet;
    const std::vector<Position> positions = SampledPositions(calls, names, {c.row}, "install", unmet);
    long at = 0;
    for (const Position& p : positions) {
      if (p.why == "pinned" && p.error == c.row.error) at = p.n;
    }
    const bool ok = at == c.metAt && unmet.size() == (c.metAt == 0 ? 1u : 0u);
    Expect(ok, std::string("pinned: ") + c.name + (c.metAt == 0 ? " is reported unmet" : " is met"),
           "position at call " + std::to_string(at) + ", " + std::to_string(unmet.size()) + " unmet");
  }
  // A row of the other flow is neither run nor reported in this one.
  std::vector<PinnedRow> unmet;
  SampledPositions(calls, names, {row("cleanup", "malloc", 7, "new in OldHelper(")}, "install", unmet);
  Expect(unmet.empty(), "pinned: a row of the other flow is not this flow's", std::to_string(unmet.size()) + " unmet");
}

// A row the runtime calls too: not a position from the runtime's function the list names, a
// position from the launcher's own code or from a site no symbol names.
void RuntimesOwnCalls() {
  const struct {
    const char* name;
    std::vector<Call> calls;
    bool symbols;
    bool position;
  } cases[] = {
      {"GetModuleHandleA from the runtime's start-up", {MakeCall(1, "GetModuleHandleA", "4010")}, true, false},
      {"GetModuleHandleA from wWinMain", {MakeCall(1, "GetModuleHandleA", "4110")}, true, true},
      {"GetModuleHandleA from an unnamed site", {MakeCall(1, "GetModuleHandleA", "4010")}, false, true},
      {"LoadLibraryA from wWinMain", {MakeCall(1, "LoadLibraryA", "4110")}, true, true},
      {"setlocale from the runtime's code page lookup", {MakeCall(1, "setlocale", "4210")}, true, false},
      {"setlocale from the launcher's own code", {MakeCall(1, "setlocale", "5010")}, true, true},
      {"setlocale from the runtime's start-up (not its caller)", {MakeCall(1, "setlocale", "4010")}, true, true},
      {"GetModuleHandleW from the runtime's start-up (a row it does not share)",
       {MakeCall(1, "GetModuleHandleW", "4010")}, true, true},
  };
  for (const auto& c : cases) {
    const std::vector<SiteName> names = NameCalls(c.calls, c.symbols ? Symbols() : ImageSymbols());
    std::vector<PinnedRow> unmet;
    const std::vector<Position> sampled = SampledPositions(c.calls, names, {}, "install", unmet);
    const std::vector<Position> all = AllPositions(c.calls, names);
    Expect(sampled.empty() != c.position && all.empty() != c.position,
           std::string(c.name) + (c.position ? ": faulted" : ": no position"),
           std::to_string(sampled.size()) + " sampled, " + std::to_string(all.size()) + " in the full sweep");
  }
}

}  // namespace

int main() {
  RuntimeFunctions();
  AllocationNames();
  PinnedRows();
  RuntimesOwnCalls();
  std::printf("%d passed, %d failed\n", g_passed, g_failed);
  return g_failed == 0 ? 0 : 1;
}
