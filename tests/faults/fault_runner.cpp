// The fault-injection lane's runner, under Wine:
//   fault_runner --sampled      counting runs of both flows, then the sampled sweep; ends with
//                               "N passed, M failed"
//   fault_runner --all          every position of both flows (fault_positions.h: AllPositions);
//                               one line per violation, then "N runs, M violations"
//   fault_runner --self-check   unfaulted runs succeed; the planted copy is caught
//   fault_runner --count        the counting runs and their summary only
//   fault_runner --one <function> <call site, hex> <k> <error> --flow <flow>
//                               one run with that fault: its violations and its calls
// Options: --flow install|cleanup (one flow only), --launcher <path> (another launcher).
// Environment: LAUNCHER_EXE, LAUNCHER_PAYLOAD_DIR, LAUNCHER_SCRATCH_DIR, FAULT_PLAN_DLL,
// FAULT_SYMBOLS_EXE (the unstripped copy naming call sites), FAULT_PLANTED_EXE, FAULT_PINNED
// (the pinned rows' file).
#include <windows.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fault_invariants.h"
#include "fault_positions.h"
#include "fault_runs.h"
#include "fault_table.h"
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

struct Counted {
  RunResult run;
  Baseline baseline;
  std::vector<SiteName> names;
  std::vector<std::string> violations;
};

// The counting run of `flow`: no fault; its calls are the sweep's positions.
Counted CountingRun(const Setting& setting, const Flow& flow, const ImageSymbols& symbols) {
  Counted counted;
  counted.run = RunFlow(setting, flow, Plan{});
  counted.baseline = BaselineOf(flow, ExpectedFiles(setting, flow.kind), counted.run);
  counted.names = NameCalls(counted.run.calls, symbols);
  counted.violations = CheckRun(flow, counted.baseline, counted.run, std::string());
  // An unfaulted run must be a whole success, or no faulted run can be judged against it.
  if (counted.run.outcome.exitCode != 0) {
    counted.violations.push_back("counting run ended with " + std::to_string(counted.run.outcome.exitCode));
  }
  if (counted.run.calls.empty()) counted.violations.push_back("counting run: no call was intercepted");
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
  for (const std::string& note : counted.run.notes) std::printf("  %s\n", note.c_str() + 2);
  for (const std::string& v : counted.violations) std::printf("  COUNTING RUN BROKE: %s\n", v.c_str());
  std::fflush(stdout);
}

struct Tally {
  int runs = 0;
  int failed = 0;
  int listed = 0;  // broke an invariant, not by the launcher's fault (NotTheLaunchersFault)
  int notReached = 0;
};

// Runs `positions` of `flow`; prints each failing run (and, when `verbose`, each run).
void Sweep(const Setting& setting, const Flow& flow, const Counted& counted, const std::vector<Position>& positions,
           Tally& tally, bool verbose) {
  for (const Position& position : positions) {
    const ULONGLONG start = GetTickCount64();
    const RunResult run =
        RunFlow(setting, flow, Plan{position.site.function, position.offset, position.site.siteCall, position.error});
    const std::vector<std::string> violations = CheckRun(flow, counted.baseline, run, position.site.caller);
    const std::string notOurs = violations.empty() ? std::string() : NotTheLaunchersFault(run, position.site.caller);
    ++tally.runs;
    std::string reached;
    if (run.faulted == nullptr) {
      // The run made fewer calls, or other ones, than the counting run: nothing was injected.
      ++tally.notReached;
      reached = " (not reached: the run made " + std::to_string(run.calls.size()) + " calls)";
    } else if (run.faulted->function != position.site.function || run.faulted->site != position.offset) {
      reached = " (met " + run.faulted->function + " +0x" + run.faulted->site + " instead)";
    }
    if (!violations.empty()) ++(notOurs.empty() ? tally.failed : tally.listed);
    for (const std::string& v : violations) {
      std::printf("%s %s #%ld %s %s [%s]: %s%s%s%s\n", notOurs.empty() ? "VIOLATION" : "LISTED", flow.name, position.n,
                  position.error.c_str(), Describe(position).c_str(), position.why.c_str(), v.c_str(), reached.c_str(),
                  notOurs.empty() ? "" : ": not the launcher's fault: ", notOurs.c_str());
    }
    if (!verbose && tally.runs % 100 == 0) {
      std::printf("%s: %d runs so far, %d with violations\n", flow.name, tally.runs, tally.failed);
    }
    if (verbose && violations.empty()) {
      const std::string note = PassNote(run);
      std::printf("pass %s #%ld %s %s [%s]: exit %lu, %.1f s%s%s%s\n", flow.name, position.n,
                  position.error.c_str(), Describe(position).c_str(), position.why.c_str(),
                  run.outcome.exitCode, Seconds(start), reached.c_str(), note.empty() ? "" : ": ",
                  note.c_str());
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
    const std::vector<std::string> violations = CheckRun(flow, baseline, run, std::string());
    std::printf("exit %lu, %zu violations\n", run.outcome.exitCode, violations.size());
    for (const std::string& v : violations) std::printf("  %s\n", v.c_str());
    return violations.empty() ? 0 : 1;
  }

  const ULONGLONG start = GetTickCount64();
  const ImageSymbols symbols = LoadSymbols(setting.launcher);
  const std::vector<PinnedRow> pinned = ReadPinnedRows(Variable(L"FAULT_PINNED"));
  Tally tally;
  int countingFailures = 0;
  for (const Flow& flow : kFlows) {
    if (!onlyFlow.empty() && onlyFlow != Wide(flow.name)) continue;
    const ULONGLONG flowStart = GetTickCount64();
    const Counted counted = CountingRun(setting, flow, symbols);
    PrintSummary(flow, counted);
    if (!counted.violations.empty()) {
      ++countingFailures;
      continue;
    }
    if (mode == L"--count") continue;
    std::vector<std::string> notes;
    const std::vector<Position> positions =
        mode == L"--all" ? AllPositions(counted.run.calls, counted.names)
                         : SampledPositions(counted.run.calls, counted.names, pinned, flow.name, notes);
    for (const std::string& note : notes) std::printf("%s\n", note.c_str());
    const Tally before = tally;
    Sweep(setting, flow, counted, positions, tally, mode == L"--sampled-verbose");
    std::printf("%s: %d runs, %d violations, %d listed, %d not reached, %.0f s\n", flow.name,
                tally.runs - before.runs, tally.failed - before.failed, tally.listed - before.listed,
                tally.notReached - before.notReached, Seconds(flowStart));
  }
  std::printf("fault sweep: %.0f s\n", Seconds(start));
  if (tally.listed > 0) {
    std::printf("%d runs listed (LISTED above): they broke an invariant in code that is not the launcher's\n",
                tally.listed);
  }
  if (mode == L"--all") {
    std::printf("%d runs, %d violations\n", tally.runs, tally.failed + countingFailures);
  } else {
    // The counting runs are runs of the sweep too.
    const int runs = tally.runs + (onlyFlow.empty() ? 2 : 1);
    const int failed = tally.failed + countingFailures;
    std::printf("%d passed, %d failed\n", runs - failed - tally.listed, failed);
  }
  return tally.failed + countingFailures == 0 ? 0 : 1;
}

namespace {

// With no fault, every run is a success; the planted copy's payload writes, faulted, are
// caught at their positions, while the same positions of the product pass.
int SelfCheck(const Setting& setting) {
  int passed = 0;
  int failed = 0;
  auto check = [&](bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    std::fflush(stdout);
    (ok ? passed : failed)++;
  };
  const ImageSymbols noSymbols;
  for (const Flow& flow : kFlows) {
    for (int i = 0; i < 3; ++i) {
      const Counted counted = CountingRun(setting, flow, noSymbols);
      std::string why;
      for (const std::string& v : counted.violations) why += "; " + v;
      check(counted.violations.empty(),
            std::string(flow.name) + " without faults, run " + std::to_string(i + 1) + ": exit " +
                std::to_string(counted.run.outcome.exitCode) + ", " + std::to_string(counted.run.calls.size()) +
                " calls" + why);
    }
  }

  Setting planted = setting;
  planted.launcher = Variable(L"FAULT_PLANTED_EXE");
  const Flow& install = kFlows[0];
  const Counted product = CountingRun(setting, install, noSymbols);
  const Counted copy = CountingRun(planted, install, noSymbols);
  check(copy.violations.empty(), "the planted copy without faults succeeds");
  // The payload writes: every WriteFile of the run, in the same order in both.
  const std::vector<SiteName> productNames = NameCalls(product.run.calls, noSymbols);
  const std::vector<SiteName> copyNames = NameCalls(copy.run.calls, noSymbols);
  std::vector<std::size_t> productWrites;
  std::vector<std::size_t> copyWrites;
  for (std::size_t i = 0; i < product.run.calls.size(); ++i) {
    if (product.run.calls[i].function == "WriteFile") productWrites.push_back(i);
  }
  for (std::size_t i = 0; i < copy.run.calls.size(); ++i) {
    if (copy.run.calls[i].function == "WriteFile") copyWrites.push_back(i);
  }
  check(!copyWrites.empty() && copyWrites.size() == productWrites.size(),
        "both make the same number of WriteFile calls (" + std::to_string(copyWrites.size()) + ")");
  if (copyWrites.empty() || copyWrites.size() != productWrites.size()) {
    std::printf("%d passed, %d failed\n", passed, failed);
    return 1;
  }
  auto planFor = [](const Counted& counted, const std::vector<SiteName>& names, std::size_t i, const char* error) {
    return Plan{counted.run.calls[i].function, counted.run.calls[i].site, names[i].siteCall, error};
  };
  // The second, a middle and the last write, with a full disk and with a short write. (The
  // first writes setup.exe: cut short, it fails to start, which the launcher sees.)
  for (std::size_t k : {std::size_t{1}, copyWrites.size() / 2, copyWrites.size() - 1}) {
    for (const char* error : {"ERROR_DISK_FULL", "FAULT_SHORT_WRITE"}) {
      const RunResult caught = RunFlow(planted, install, planFor(copy, copyNames, copyWrites[k], error));
      const std::vector<std::string> found = CheckRun(install, copy.baseline, caught, std::string());
      bool payloadBroken = false;
      for (const std::string& v : found) payloadBroken |= v.rfind("3:", 0) == 0 || v.rfind("4:", 0) == 0;
      check(caught.faulted != nullptr && caught.faulted->function == "WriteFile" && payloadBroken,
            "planted copy, WriteFile " + std::to_string(k + 1) + " of " + std::to_string(copyWrites.size()) +
                " (call " + std::to_string(copy.run.calls[copyWrites[k]].n) + ") " + error + ": caught (" +
                std::to_string(found.size()) + " violations: " + (found.empty() ? std::string("none") : found.front()) +
                ")");
      const RunResult clean = RunFlow(setting, install, planFor(product, productNames, productWrites[k], error));
      const std::vector<std::string> none = CheckRun(install, product.baseline, clean, std::string());
      check(clean.faulted != nullptr && clean.faulted->function == "WriteFile" && none.empty(),
            std::string("product, the same WriteFile ") + error + ": passes (exit " + std::to_string(clean.outcome.exitCode) +
                (none.empty() ? std::string() : ", " + none.front()) + ")");
    }
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace
