// The fault-injection lane's runner, under Wine:
//   fault_runner --sampled      counting runs of both flows, then the sampled sweep; ends with
//                               "N passed, M failed"
//   fault_runner --all          every position of both flows (fault_positions.h: AllPositions);
//                               one line per violation, then "N runs, M violations"
//   fault_runner --self-check   unfaulted runs succeed; the planted faults are caught
//   fault_runner --count        the counting runs and their summary only
//   fault_runner --one <function> <call site, hex> <k> <error> --flow <flow>
//                               one run with that fault: its violations and its calls
// Options: --flow install|cleanup (one flow only), --launcher <path> (another launcher),
// --removal (only the positions in the end-of-run removal: the calls after the flow's last step),
// --only <function>,<function>... (a sweep keeps the first position of each named function of
// each flow: a short sample where a run is slow, as in the 32-bit guest).
// Environment: LAUNCHER_EXE, LAUNCHER_PAYLOAD_DIR, LAUNCHER_SCRATCH_DIR, FAULT_PLAN_DLL,
// FAULT_SYMBOLS_EXE (the unstripped copy naming call sites), FAULT_PLANTED_EXE, FAULT_PINNED
// (the pinned rows' file: a sample fails without it, and on a row of it no longer met).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fault_allowed_calls.h"
#include "fault_invariants.h"
#include "fault_meeting.h"
#include "fault_positions.h"
#include "fault_runs.h"
#include "fault_table.h"
#include "fault_tally.h"
#include "image_symbols.h"
#include "launcher_process.h"

using namespace faults;

namespace {

std::wstring Variable(const wchar_t* name) {
  wchar_t buffer[4096];
  const DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
  return n > 0 && n < 4096 ? std::wstring(buffer, n) : std::wstring();
}

double Seconds(ULONGLONG since) { return static_cast<double>(GetTickCount64() - since) / 1000.0; }

// One run of `plan`, started again once on fresh processes when the harness could not start it;
// `harnessWhy` is set when it could not be started twice.
RunResult RunStarted(const Setting& setting, const Flow& flow, const Plan& plan, Tally& tally,
                     std::string& harnessWhy) {
  RunResult run = RunFlow(setting, flow, plan);
  const std::string problem = HarnessProblem(run);
  if (problem.empty()) return run;
  ++tally.restarted;
  const std::string which = plan.function.empty() ? "counting run"
                                                  : plan.function + " +0x" + plan.site + " #" +
                                                        std::to_string(plan.occurrence) + " " + plan.error;
  std::printf("restart %s %s: %s\n", flow.name, which.c_str(), problem.c_str());
  run = RunFlow(setting, flow, plan);
  harnessWhy = HarnessProblem(run);
  return run;
}

struct Counted {
  RunResult run;
  Baseline baseline;
  std::vector<SiteName> names;
  std::vector<std::string> violations;
  std::vector<std::string> unlisted;  // calls on neither the table nor the allow-list
};

// The counting run of `flow`: no fault; its calls are the sweep's positions.
Counted CountingRun(const Setting& setting, const Flow& flow, const ImageSymbols& symbols, Tally& tally) {
  Counted counted;
  std::string harnessWhy;
  counted.run = RunStarted(setting, flow, Plan{}, tally, harnessWhy);
  if (!harnessWhy.empty()) {
    ++tally.harness;
    counted.violations.push_back("HARNESS FAILURE: counting run: " + harnessWhy + " (twice)");
    return counted;
  }
  counted.baseline = BaselineOf(flow, ExpectedFiles(setting, flow.kind), counted.run);
  counted.names = NameCalls(counted.run.calls, symbols);
  counted.violations = CheckRun(flow, counted.baseline, counted.run, nullptr);
  // An unfaulted run must be a whole success, or no faulted run can be judged against it.
  if (counted.run.outcome.exitCode != 0) {
    counted.violations.push_back("counting run ended with " + std::to_string(counted.run.outcome.exitCode));
  }
  if (counted.run.calls.empty()) counted.violations.push_back("counting run: no call was intercepted");
  counted.unlisted = UnlistedCalls(counted.run.notes);
  for (const std::string& call : counted.unlisted) {
    counted.violations.push_back("counting run: " + call +
                                 " is neither intercepted (tests/faults/fault_table.h) nor allowed "
                                 "(tests/faults/fault_allowed_calls.cpp)");
  }
  return counted;
}

void PrintSummary(const Flow& flow, const Counted& counted) {
  std::map<std::string, int> perFunction;
  std::set<std::string> sites;
  for (const Call& call : counted.run.calls) {
    ++perFunction[call.function];
    sites.insert(call.function + "@" + call.site);
  }
  std::printf("%s: counting run: %zu intercepted calls, %zu distinct call sites, exit code %lu\n", flow.name,
              counted.run.calls.size(), sites.size(), counted.run.outcome.exitCode);
  for (const auto& entry : perFunction) std::printf("  %-50s %d\n", entry.first.c_str(), entry.second);
  int allowed = 0;
  for (const std::string& note : counted.run.notes) {
    if (note.find(" not intercepted: ") != std::string::npos) {
      ++allowed;
    } else {
      std::printf("  %s\n", note.c_str() + 2);
    }
  }
  std::printf("  %d imports and lookups not intercepted, %zu of them on no list\n", allowed,
              counted.unlisted.size());
  for (const std::string& v : counted.violations) std::printf("  COUNTING RUN BROKE: %s\n", v.c_str());
  std::fflush(stdout);
}

// The planned call as the counting run made it: its order number and its caller's name.
MetFault FaultAt(const RunResult& counting, const std::vector<SiteName>& names, const Plan& plan) {
  MetFault fault{plan.function, std::string(), plan.error, 0};
  int k = 0;
  for (std::size_t i = 0; i < counting.calls.size(); ++i) {
    const Call& call = counting.calls[i];
    if (call.function == plan.function && call.site == plan.site && ++k == plan.occurrence) {
      fault.caller = names[i].caller;
      fault.n = call.n;
      break;
    }
  }
  return fault;
}

// Where the fault fell in a run that broke an invariant, and how the run went from there: its
// call numbers move a little between runs, so the counting run's number alone may mislead.
void PrintFaultedRun(const RunResult& run) {
  std::size_t faulted = run.calls.size();
  for (std::size_t i = 0; i < run.calls.size(); ++i) {
    if (run.calls[i].faulted) faulted = i;
  }
  if (faulted == run.calls.size()) return;
  const std::size_t from = faulted < 5 ? 0 : faulted - 5;
  const std::size_t to = std::min(run.calls.size(), faulted + 15);
  std::printf("  the faulted run (exit %lu, %zu calls), calls %zu to %zu:", run.outcome.exitCode, run.calls.size(),
              from + 1, to);
  for (std::size_t i = from; i < to; ++i) {
    const Call& call = run.calls[i];
    std::printf(" %ld:%s@%s%s", call.n, call.function.c_str(), call.site.c_str(), call.faulted ? "!" : "");
  }
  std::printf("\n  library calls %zu, emulator runs %zu, setup report %s\n", run.libraryCalls.size(),
              run.emulatorRuns.size(), run.setupRan ? "written" : "none");
  for (const std::string& note : run.notes) {
    if (note.rfind(kUnplannedFailureNote, 0) == 0) std::printf("  %s\n", note.c_str() + 2);
  }
}

// Runs `positions` of `flow`; prints each failing run (and, when `verbose`, each run). A run
// passes only when it met its planned fault and kept every invariant.
void Sweep(const Setting& setting, const Flow& flow, const Counted& counted, const std::vector<Position>& positions,
           Tally& tally, bool verbose) {
  for (const Position& position : positions) {
    const ULONGLONG start = GetTickCount64();
    const Plan plan{position.site.function, position.offset, position.site.siteCall, position.error};
    ++tally.runs;
    auto fail = [&](const char* kind, const std::string& why) {
      ++tally.failed;
      std::printf("%s %s #%ld %s %s [%s]: %s\n", kind, flow.name, position.n, position.error.c_str(),
                  Describe(position).c_str(), position.why.c_str(), why.c_str());
      std::fflush(stdout);
    };
    const std::string problem = PlanProblem(plan);
    if (!problem.empty()) {
      fail("VIOLATION", "the fault cannot be planned: " + problem);
      continue;
    }
    std::string harnessWhy;
    RunResult run = RunStarted(setting, flow, plan, tally, harnessWhy);
    MeetingResult meeting = harnessWhy.empty() ? CheckMeeting(plan, run) : MeetingResult{};
    if (harnessWhy.empty() && meeting.kind == Meeting::NotInjected) {
      // Wine makes a call more or fewer now and then (a window message, an allocation): the
      // same plan once more, and it must be met then.
      ++tally.replanned;
      std::printf("re-plan %s #%ld %s: %s\n", flow.name, position.n, Describe(position).c_str(), meeting.why.c_str());
      run = RunStarted(setting, flow, plan, tally, harnessWhy);
      if (harnessWhy.empty()) meeting = CheckMeeting(plan, run);
    }
    if (!harnessWhy.empty()) {
      ++tally.harness;
      fail("HARNESS FAILURE", harnessWhy + " (twice)");
      continue;
    }
    if (meeting.kind != Meeting::Met) {
      fail("VIOLATION", "the planned fault was not met: " + meeting.why);
      continue;
    }
    const MetFault fault{position.site.function, position.site.caller, position.error, position.n};
    const std::vector<std::string> violations = CheckRun(flow, counted.baseline, run, &fault);
    const std::string notOurs = violations.empty() ? std::string() : NotTheLaunchersFault(run, &fault);
    if (!violations.empty()) ++(notOurs.empty() ? tally.failed : tally.listed);
    for (const std::string& v : violations) {
      std::printf("%s %s #%ld %s %s [%s]: %s%s%s\n", notOurs.empty() ? "VIOLATION" : "LISTED", flow.name, position.n,
                  position.error.c_str(), Describe(position).c_str(), position.why.c_str(), v.c_str(),
                  notOurs.empty() ? "" : ": not the launcher's fault: ", notOurs.c_str());
    }
    if (!violations.empty() && notOurs.empty()) PrintFaultedRun(run);
    if (!verbose && tally.runs % 100 == 0) {
      std::printf("%s: %d runs so far, %d with violations\n", flow.name, tally.runs, tally.failed);
    }
    if (verbose && violations.empty()) {
      const std::string note = PassNote(run);
      std::printf("pass %s #%ld %s %s [%s]: exit %lu, %.1f s%s%s\n", flow.name, position.n, position.error.c_str(),
                  Describe(position).c_str(), position.why.c_str(), run.outcome.exitCode, Seconds(start),
                  note.empty() ? "" : ": ", note.c_str());
    }
    std::fflush(stdout);
  }
}

Setting SettingFromEnvironment() {
  Setting setting;
  setting.launcher = Variable(L"LAUNCHER_EXE");
  setting.payload = Variable(L"LAUNCHER_PAYLOAD_DIR");
  setting.scratch = Variable(L"LAUNCHER_SCRATCH_DIR");
  setting.library = Variable(L"FAULT_PLAN_DLL");
  return setting;
}

ImageSymbols LoadSymbols(const std::wstring& launcher) {
  ImageSymbols symbols;
  std::string why;
  const std::wstring copy = Variable(L"FAULT_SYMBOLS_EXE");
  if (copy.empty()) {
    std::printf("call sites as offsets: FAULT_SYMBOLS_EXE is not set\n");
  } else if (!symbols.Load(copy, launcher, why)) {
    std::printf("call sites as offsets: %s: %s\n", Utf8(copy).c_str(), why.c_str());
  }
  return symbols;
}

int SelfCheck(const Setting& setting);

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring mode = L"--sampled";
  std::wstring onlyFlow;
  bool onlyRemoval = false;
  std::string only;  // ",f1,f2,": with --only
  std::set<std::string> sampled;  // the functions --only kept a position of
  Setting setting = SettingFromEnvironment();
  Plan one;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--one" && i + 4 < argc) {
      mode = arg;
      one = Plan{Utf8(argv[i + 1]), Utf8(argv[i + 2]), _wtoi(argv[i + 3]), Utf8(argv[i + 4])};
      i += 4;
    } else if (arg == L"--flow" && i + 1 < argc) {
      onlyFlow = argv[++i];
    } else if (arg == L"--removal") {
      onlyRemoval = true;
    } else if (arg == L"--only" && i + 1 < argc) {
      only = "," + Utf8(argv[++i]) + ",";
    } else if (arg == L"--launcher" && i + 1 < argc) {
      setting.launcher = argv[++i];
    } else {
      mode = arg;
    }
  }
  if (setting.launcher.empty() || setting.payload.empty() || setting.scratch.empty() || setting.library.empty()) {
    std::printf("fault_runner: set LAUNCHER_EXE, LAUNCHER_PAYLOAD_DIR, LAUNCHER_SCRATCH_DIR and FAULT_PLAN_DLL\n");
    return 2;
  }
  RegistryFixture fixture;
  if (mode == L"--self-check") return SelfCheck(setting);
  if (mode == L"--one") {
    const Flow& flow = onlyFlow == L"cleanup" ? kFlows[1] : kFlows[0];
    const RunResult counting = RunFlow(setting, flow, Plan{});
    const Baseline baseline = BaselineOf(flow, ExpectedFiles(setting, flow.kind), counting);
    const RunResult run = RunFlow(setting, flow, one);
    for (const Call& call : run.calls) {
      std::printf("%ld %s %s%s%s\n", call.n, call.function.c_str(), call.site.c_str(), call.faulted ? " FAULT " : "",
                  call.error.c_str());
    }
    const MeetingResult meeting = CheckMeeting(one, run);
    if (meeting.kind != Meeting::Met) std::printf("the planned fault was not met: %s\n", meeting.why.c_str());
    const ImageSymbols symbols = LoadSymbols(setting.launcher);
    const MetFault fault = FaultAt(counting, NameCalls(counting.calls, symbols), one);
    const std::vector<std::string> violations = CheckRun(flow, baseline, run, &fault);
    std::printf("exit %lu, %zu violations\n", run.outcome.exitCode, violations.size());
    for (const std::string& v : violations) std::printf("  %s\n", v.c_str());
    return violations.empty() && meeting.kind == Meeting::Met ? 0 : 1;
  }

  const ULONGLONG start = GetTickCount64();
  const ImageSymbols symbols = LoadSymbols(setting.launcher);
  const std::vector<PinnedRow> pinned = ReadPinnedRows(Variable(L"FAULT_PINNED"));
  Tally tally;
  int countingFailures = 0;
  int sampleFailures = 0;  // a sample that lost a position it names: a pinned row, an --only name
  // The sample holds the pinned rows: without them it would pass without the positions that once
  // broke an invariant.
  if (mode != L"--all" && mode != L"--count" && pinned.empty()) {
    std::printf("COUNTING RUN BROKE: no pinned rows read from FAULT_PINNED (%s)\n",
                Utf8(Variable(L"FAULT_PINNED")).c_str());
    ++sampleFailures;
  }
  std::set<std::string> called;  // the functions either counting run called
  for (const Flow& flow : kFlows) {
    if (!onlyFlow.empty() && onlyFlow != Wide(flow.name)) continue;
    const ULONGLONG flowStart = GetTickCount64();
    const Counted counted = CountingRun(setting, flow, symbols, tally);
    PrintSummary(flow, counted);
    for (const Call& call : counted.run.calls) called.insert(call.function);
    if (!counted.violations.empty()) {
      ++countingFailures;
      continue;
    }
    if (mode == L"--count") continue;
    std::vector<PinnedRow> unmet;
    std::vector<Position> positions =
        mode == L"--all" ? AllPositions(counted.run.calls, counted.names)
                         : SampledPositions(counted.run.calls, counted.names, pinned, flow.name, unmet);
    if (onlyRemoval) {
      std::vector<Position> removal;
      for (const Position& position : positions) {
        if (position.n >= counted.baseline.removalStart) removal.push_back(position);
      }
      std::printf("%s: %zu of %zu positions in the end-of-run removal (from call %ld)\n", flow.name, removal.size(),
                  positions.size(), counted.baseline.removalStart);
      positions.swap(removal);
    }
    if (!only.empty()) {
      std::vector<Position> kept;
      for (const Position& p : positions) {
        bool first = only.find("," + p.site.function + ",") != std::string::npos;
        for (const Position& k : kept) first &= k.site.function != p.site.function;
        if (first) kept.push_back(p);
      }
      positions = kept;
      for (const Position& p : kept) sampled.insert(p.site.function);
      std::printf("%s: the sample keeps %zu positions\n", flow.name, positions.size());
    }
    // A pinned row the sample would hold that is no longer met fails, as a name --only gives does:
    // the position it keeps fixed would otherwise drop out of every sweep unseen.
    for (const PinnedRow& row : unmet) {
      if (!only.empty() && only.find("," + row.site.function + ",") == std::string::npos) continue;
      std::printf("COUNTING RUN BROKE: pinned row no longer met: %s\n", DescribePinned(row).c_str());
      ++sampleFailures;
    }
    const Tally before = tally;
    Sweep(setting, flow, counted, positions, tally, mode == L"--sampled-verbose");
    Tally flowTally = tally;
    flowTally.runs -= before.runs;
    flowTally.failed -= before.failed;
    flowTally.listed -= before.listed;
    flowTally.replanned -= before.replanned;
    flowTally.restarted -= before.restarted;
    flowTally.harness -= before.harness;
    std::printf("%s: %d runs, %d violations, %s, %.0f s\n", flow.name, flowTally.runs,
                flowTally.failed - flowTally.harness, TallyLine(flowTally).c_str(), Seconds(flowStart));
  }
  if (onlyFlow.empty() && countingFailures == 0) {
    // A row no flow calls is not exercised by any sweep: say which.
    std::string never;
    int neverCount = 0;
    for (unsigned r = 0; r < kRowCount; ++r) {
      if (called.count(kRows[r].name) == 0) {
        never += std::string(" ") + kRows[r].name;
        ++neverCount;
      }
    }
    std::printf("%d rows of the table are called by neither flow:%s\n", neverCount, never.c_str());
  }
  // A sample that lost a function it names (renamed, no longer called) would pass without it.
  for (std::size_t at = 1; mode != L"--count" && countingFailures == 0 && at < only.size();) {
    const std::size_t end = only.find(',', at);
    const std::string function = only.substr(at, end - at);
    if (!function.empty() && sampled.count(function) == 0) {
      std::printf("COUNTING RUN BROKE: the sample names %s, which no run calls\n", function.c_str());
      ++sampleFailures;
    }
    at = end + 1;
  }
  std::printf("fault sweep: %.0f s\n", Seconds(start));
  if (tally.listed > 0) {
    std::printf("%d runs listed (LISTED above): they broke an invariant in code that is not the launcher's\n",
                tally.listed);
  }
  // The counting runs are runs of the sweep too.
  const Closing closing = mode == L"--all" ? EveryPositionClosing(tally, countingFailures + sampleFailures)
                                           : SampledClosing(tally, countingFailures + sampleFailures,
                                                            onlyFlow.empty() ? 2 : 1);
  std::printf("%s", closing.text.c_str());
  return closing.passed ? 0 : 1;
}

namespace {

// With no fault, every run is a success; each planted fault of the planted copy
// (planted_fault.h) is caught at its positions for the invariant it breaks, while the same
// positions of the product pass; the copy's imports more fail its counting run. Invariants 1, 2,
// 5 and 6 each have a plant of their own; 3 and 4 share the payload ones.
int SelfCheck(const Setting& setting) {
  int passed = 0;
  int failed = 0;
  Tally tally;  // its restarts: a run Wine could not start is started once more, as in a sweep
  auto check = [&](bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    std::fflush(stdout);
    (ok ? passed : failed)++;
  };
  const ImageSymbols noSymbols;
  for (const Flow& flow : kFlows) {
    for (int i = 0; i < 3; ++i) {
      const Counted counted = CountingRun(setting, flow, noSymbols, tally);
      std::string why;
      for (const std::string& v : counted.violations) why += "; " + v;
      check(counted.violations.empty(),
            std::string(flow.name) + " without faults, run " + std::to_string(i + 1) + ": exit " +
                std::to_string(counted.run.outcome.exitCode) + ", " + std::to_string(counted.run.calls.size()) +
                " calls" + why);
    }
  }

  // A run in which the program the launcher runs ends with an exception status before its own
  // code logged anything, as when Wine breaks its start (here the stand-in made to end so), gives
  // 1001 without any fault: it is the harness's, not a pass and not a violation. The same
  // status after the program logged its start is the launcher's run.
  for (const bool first : {true, false}) {
    SetEnvironmentVariableW(L"STANDIN_EMULATOR_EXIT", L"3221225794");  // 0xC0000142
    SetEnvironmentVariableW(L"STANDIN_EMULATOR_EXIT_FIRST", first ? L"1" : nullptr);
    const RunResult broken = RunFlow(setting, kFlows[1], Plan{});
    SetEnvironmentVariableW(L"STANDIN_EMULATOR_EXIT", nullptr);
    SetEnvironmentVariableW(L"STANDIN_EMULATOR_EXIT_FIRST", nullptr);
    const std::string why = HarnessProblem(broken);
    const bool noted = why.find("0xc0000142") != std::string::npos;
    check(broken.outcome.exitCode == 1001 && noted == first,
          std::string("cleanup whose emulator setup ends with 0xC0000142 ") +
              (first ? "before it logs its start" : "after it logged its start") + ": exit " +
              std::to_string(broken.outcome.exitCode) + (first ? ", the harness's: " : ", the launcher's: ") +
              (why.empty() ? std::string("no harness problem") : why));
  }

  // The product's counting run has no call on neither list (the planted copy's has, below).
  Setting planted = setting;
  planted.launcher = Variable(L"FAULT_PLANTED_EXE");
  const Flow& install = kFlows[0];
  const Counted product = CountingRun(setting, install, noSymbols, tally);
  // Named from the symbols where a plant's positions are chosen by their caller.
  const std::vector<SiteName> productNames = NameCalls(product.run.calls, LoadSymbols(setting.launcher));
  check(product.violations.empty(), "the product's counting run has no call on neither list");

  // Each planted fault: the copy is caught at the planted call's positions, the product passes
  // at the same positions.
  // Where in the run the faulted calls are taken from.
  enum class Span {
    Whole,
    BeforePortsFile,  // after the first payload write, before PORTS.dat is written
    AfterPortsFile,   // after PORTS.dat's close, before the setup's start
    Removal,          // the end-of-run removal
  };
  struct PlantedCase {
    const char* kind;      // FAULT_PLANTED
    const char* function;  // the call faulted
    bool fileCreations;    // only the calls followed by a payload write (files, not folders)
    Span span;
    std::vector<const char*> errors;
    const char* caught;    // the invariants one of which the copy must break
    const char* caller = "";  // only the calls whose caller in the product starts with this
  };
  const PlantedCase cases[] = {
      {"write", "WriteFile", false, Span::Whole, {"ERROR_DISK_FULL", "FAULT_SHORT_WRITE"}, "34"},
      {"create", "NtCreateFile", true, Span::Whole, {"FAULT_STATUS_ACCESS_DENIED"}, "34"},
      {"stream", "fwrite", false, Span::Whole, {"FAULT_ENOSPC"}, "34"},
      {"end", "PostMessageW", false, Span::Whole, {"ERROR_NOT_ENOUGH_QUOTA"}, "1"},
      {"code", "GetMessageW", false, Span::Whole, {"ERROR_INVALID_WINDOW_HANDLE"}, "2"},
      {"final", "NtSetInformationFile", false, Span::Removal,
       {"FAULT_STATUS_SHARING_VIOLATION", "FAULT_STATUS_ACCESS_DENIED"}, "5"},
      {"markers", "malloc", false, Span::BeforePortsFile, {"FAULT_ENOMEM"}, "6"},
      // Just after the close: the setup's command line, which the product meets with no run and
      // no markers; the copy's markers are no failed setup run's (that row names the run's own
      // allocations, RunSetupAndWait's).
      {"markers", "malloc", false, Span::AfterPortsFile, {"FAULT_ENOMEM"}, "6", "new in BuildSetupCommandLine("},
  };
  for (const PlantedCase& c : cases) {
    SetEnvironmentVariableW(L"FAULT_PLANTED", Wide(c.kind).c_str());
    const Counted copy = CountingRun(planted, install, noSymbols, tally);
    SetEnvironmentVariableW(L"FAULT_PLANTED", nullptr);
    const std::vector<SiteName> copyNames = NameCalls(copy.run.calls, noSymbols);
    // The plants' own imports, and nothing else, fail the copy's counting run.
    bool plantImports = !copy.unlisted.empty() && copy.violations.size() == copy.unlisted.size();
    for (const std::string& call : copy.unlisted) {
      plantImports &= call == "import KERNEL32.dll!GetEnvironmentVariableA" || call == "import msvcrt.dll!clearerr";
    }
    check(plantImports,
          std::string("planted copy (") + c.kind + ") without faults succeeds, and only its own new imports fail the "
          "counting run: " + (copy.violations.empty() ? std::string("no violation") : copy.violations.front()));
    auto callsOf = [&](const Counted& counted) {
      std::vector<std::size_t> found;
      bool payloadWritten = false;
      bool portsWritten = false;
      bool portsClosed = false;
      bool setupStarted = false;
      for (std::size_t i = 0; i < counted.run.calls.size(); ++i) {
        const Call& call = counted.run.calls[i];
        portsWritten |= call.function == "fwrite";
        setupStarted |= call.function == "CreateProcessW";
        const bool inSpan = c.span == Span::Whole ||
                            (c.span == Span::BeforePortsFile && payloadWritten && !portsWritten) ||
                            (c.span == Span::AfterPortsFile && portsClosed && !setupStarted) ||
                            (c.span == Span::Removal && call.n >= counted.baseline.removalStart);
        payloadWritten |= call.function == "WriteFile";
        portsClosed |= portsWritten && call.function == "fclose";
        if (call.function != c.function || !inSpan) continue;

        bool written = !c.fileCreations;
        for (std::size_t j = i + 1; j < counted.run.calls.size() && !written; ++j) {
          if (counted.run.calls[j].function == c.function) break;
          written = counted.run.calls[j].function == "WriteFile";
        }
        if (written) found.push_back(i);
      }
      return found;
    };
    std::vector<std::size_t> productCalls = callsOf(product);
    std::vector<std::size_t> copyCalls = callsOf(copy);
    if (*c.caller != '\0') {
      // The span's first call, when the product names it by that caller: the copy's code there is
      // the product's own, compiled once. Only the first: how many more the caller makes varies
      // from run to run (the command line grows with the handshake's digits), and a later plan
      // would fall on another call.
      const bool named = !productCalls.empty() && productNames[productCalls[0]].caller.rfind(c.caller, 0) == 0;
      productCalls.resize(named ? 1 : 0);
      copyCalls.resize(std::min(copyCalls.size(), productCalls.size()));
    }
    check(!copyCalls.empty() && copyCalls.size() == productCalls.size(),
          std::string("both make the same number of ") + c.function + " calls" +
              (c.fileCreations ? " that create payload files" : "") +
              (c.span == Span::Removal ? " in the removal" : "") +
              (c.span == Span::BeforePortsFile ? " between the payload and PORTS.dat" : "") +
              (c.span == Span::AfterPortsFile ? " between PORTS.dat's close and the setup's start" : "") +
              (*c.caller != '\0' ? std::string(" from ") + c.caller : std::string()) +
              " (" + std::to_string(copyCalls.size()) + ", " + std::to_string(productCalls.size()) + ")");
    if (copyCalls.empty() || copyCalls.size() != productCalls.size()) continue;
    auto planFor = [](const Counted& counted, const std::vector<SiteName>& names, std::size_t i, const char* error) {
      return Plan{counted.run.calls[i].function, counted.run.calls[i].site, names[i].siteCall, error};
    };
    // The second, a middle and the last call (the first payload write is setup.exe's: cut
    // short, the setup fails to start, which the launcher sees).
    std::set<std::size_t> picks = {copyCalls.size() > 1 ? std::size_t{1} : 0, copyCalls.size() / 2,
                                   copyCalls.size() - 1};
    for (std::size_t k : picks) {
      for (const char* error : c.errors) {
        const Plan copyPlan = planFor(copy, copyNames, copyCalls[k], error);
        SetEnvironmentVariableW(L"FAULT_PLANTED", Wide(c.kind).c_str());
        std::string harnessWhy;
        const RunResult caught = RunStarted(planted, install, copyPlan, tally, harnessWhy);
        SetEnvironmentVariableW(L"FAULT_PLANTED", nullptr);
        if (!harnessWhy.empty()) {
          ++tally.harness;
          check(false, std::string("HARNESS FAILURE: planted copy (") + c.kind + "): " + harnessWhy + " (twice)");
          continue;
        }
        MetFault copyFault = FaultAt(copy.run, copyNames, copyPlan);
        // Judged as the product's call at that place would be named (the copy has no symbols).
        if (*c.caller != '\0') copyFault.caller = productNames[productCalls[k]].caller;
        const std::vector<std::string> found = CheckRun(install, copy.baseline, caught, &copyFault);
        // Caught for the invariant the plant breaks, whatever else the run broke.
        const std::string* targeted = nullptr;
        for (const std::string& v : found) {
          if (targeted == nullptr && !v.empty() && std::strchr(c.caught, v[0]) != nullptr) targeted = &v;
        }
        const bool broken = targeted != nullptr;
        const std::string which = std::string(c.function) + " " + std::to_string(k + 1) + " of " +
                                  std::to_string(copyCalls.size()) + " " + error;
        check(CheckMeeting(copyPlan, caught).kind == Meeting::Met && broken,
              std::string("planted copy (") + c.kind + "), " + which + ": caught (" + std::to_string(found.size()) +
                  " violations: " + (targeted != nullptr ? *targeted : found.empty() ? std::string("none") : found.front()) +
                  ")");
        const Plan productPlan = planFor(product, productNames, productCalls[k], error);
        const RunResult clean = RunStarted(setting, install, productPlan, tally, harnessWhy);
        if (!harnessWhy.empty()) {
          ++tally.harness;
          check(false, "HARNESS FAILURE: product, " + which + ": " + harnessWhy + " (twice)");
          continue;
        }
        const MetFault productFault = FaultAt(product.run, productNames, productPlan);
        const std::vector<std::string> none = CheckRun(install, product.baseline, clean, &productFault);
        check(CheckMeeting(productPlan, clean).kind == Meeting::Met && none.empty(),
              "product, " + which + ": passes (exit " + std::to_string(clean.outcome.exitCode) +
                  (none.empty() ? std::string() : ", " + none.front()) + ")");
      }
    }
  }
  std::printf("%d passed, %d failed, %d restarted, %d harness failures\n", passed, failed, tally.restarted,
              tally.harness);
  return failed == 0 ? 0 : 1;
}

}  // namespace
