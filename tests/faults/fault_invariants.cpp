// The invariants a faulted run must keep.
#include "fault_invariants.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "fault_excuses.h"
#include "launcher_process.h"

namespace faults {
namespace {

// The launcher's defined exit codes; the stand-in setup posts 0.
const unsigned long kDefinedCodes[] = {0, 101, 102, 103, 104, 106, 107, 1001};
// CheckRun also takes this code as the sign of success, so invariant 3 applies just to runs that
// ended with 0.
const unsigned long kPostedCode = 0;

std::string Hex32(unsigned long value) {
  // Ten characters and the terminator fit: 0xC0000005 is printed in full, with zeros filling
  // smaller values up to eight digits.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", value);
  return text;
}

// The first difference between two sorted listings, as "-line" / "+line".
std::string FirstDifference(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::vector<std::string> gone;
  std::vector<std::string> added;
  // set_difference needs both lists in ascending order and counts duplicates, so a line held twice
  // before and once after is gone once. With a, b, c before and a, d after, the text becomes "-b
  // (+1) +d": the first line of each side, then how many more there are.
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  std::string text;
  if (!gone.empty()) text += "-" + gone.front() + (gone.size() > 1 ? " (+" + std::to_string(gone.size() - 1) + ")" : "");
  if (!added.empty()) {
    text += (text.empty() ? "" : " ") + std::string("+") + added.front() +
            (added.size() > 1 ? " (+" + std::to_string(added.size() - 1) + ")" : "");
  }
  return text;
}

// Takes a copy, so the run's and the baseline's own lists keep their recorded order.
std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The payload files the setup saw (its report's file lines but PORTS.dat).
std::vector<std::string> SeenFiles(const RunResult& run) {
  std::vector<std::string> files;
  // The report can hold several lines under the key "file"; the two bounds enclose just those.
  for (auto it = run.report.lower_bound("file"); it != run.report.upper_bound("file"); ++it) {
    // rfind from position 0 tests the prefix alone. PORTS.dat is left out because CheckRun judges
    // it apart, where a row may excuse a different content; the bar in the prefix keeps a longer
    // name such as PORTS.dat2 in the list.
    if (it->second.rfind("PORTS.dat|", 0) != 0) files.push_back(it->second);
  }
  return Sorted(files);
}

// The index in run.calls of the first call of `function`, or calls.size().
std::size_t FirstCallOf(const RunResult& run, const char* function) {
  for (std::size_t i = 0; i < run.calls.size(); ++i) {
    if (run.calls[i].function == function) return i;
  }
  return run.calls.size();
}

// The named allowance of fault_excuses.h for this run, or null (never one for an unfaulted run).
const Excuse* Excused(Allowance allowance, const Flow& flow, const Baseline& baseline, const RunResult& run,
                      const MetFault* fault) {
  return fault == nullptr ? nullptr : FindExcuse(allowance, flow.name, *fault, run, baseline.removalStart);
}

// The allowance, only when the run ended with the code its row names (a row whose rule keeps
// the result unchanged does not excuse a run that changed it).
bool ExcusedWithItsCode(Allowance allowance, const Flow& flow, const Baseline& baseline, const RunResult& run,
                        const MetFault* fault) {
  // A run that timed out has no exit code of its own to hold against the row, so it is never
  // excused here, even when a row matches.
  const Excuse* excuse = Excused(allowance, flow, baseline, run, fault);
  return excuse != nullptr && !run.outcome.timedOut && CodeAllowed(*excuse, run.outcome.exitCode, baseline.exitCode);
}

}  // namespace

std::string NotTheLaunchersFault(const RunResult& run, const MetFault* fault) {
  // The faulted call alone is not enough. The run must also have ended with an access violation
  // and left no trace: no leftovers, no setup, no library call and no emulator run. With any of
  // these, the broken invariant stays the launcher's.
  if (fault != nullptr && fault->function == "malloc" && fault->caller == "__tmainCRTStartup" &&
      run.outcome.exitCode == 0xC0000005ul && run.leftovers.empty() && !run.setupRan && run.libraryCalls.empty() &&
      run.emulatorRuns.empty()) {
    return "the C runtime's start-up code (mingw-w64 crtexe.c, before wWinMain) uses malloc's result unchecked";
  }
  return std::string();
}

std::vector<std::string> CheckRun(const Flow& flow, const Baseline& baseline, const RunResult& run,
                                  const MetFault* fault) {
  std::vector<std::string> broken;
  // A run that did not start as planned has nothing to judge, so the later checks are skipped and
  // this stays the one line reported.
  if (!run.startError.empty()) {
    broken.push_back("0: the run could not be started as planned: " + run.startError);
    return broken;
  }
  const ProcessOutcome& outcome = run.outcome;
  const unsigned long code = outcome.exitCode;

  // 1. Ended by itself, in time, without an exception status or a box.
  if (outcome.timedOut) {
    broken.push_back("1: still running after " + std::to_string(run.boundMs / 1000) + " s");
  } else if (code >= 0xC0000000ul) {
    // Codes from 0xC0000000 up are NTSTATUS errors. The two checks numbered 2 leave them out, so a
    // crash is not reported again as a wrong exit code.
    broken.push_back("1: ended with the exception status " + Hex32(code));
  }
  for (const SeenBox& box : outcome.boxes) {
    broken.push_back("1: showed a box in a silent run: \"" + Utf8(box.caption) + "\": \"" + Utf8(box.text) + "\"");
  }

  // 2. A defined code or the setup's.
  if (!outcome.timedOut && code < 0xC0000000ul &&
      std::find(std::begin(kDefinedCodes), std::end(kDefinedCodes), code) == std::end(kDefinedCodes) &&
      code != kPostedCode) {
    // For example 105 ends here, since the list goes from 104 to 106, while 1001 passes.
    broken.push_back("2: exit code " + std::to_string(code) + " is neither a defined code nor the setup's");
  }

  // 3 and 4. Success only on a whole payload; nothing run or called from a broken one.
  const bool success = !outcome.timedOut && code == kPostedCode;
  if (flow.kind == FlowKind::Install) {
    const std::vector<std::string> seen = SeenFiles(run);
    // The comparison is by position: SeenFiles sorts its result, so the baseline's list must be
    // sorted too. Without a setup run there is no listing to trust, hence the first condition.
    const bool payloadWhole = run.setupRan && seen == baseline.payloadFiles;
    const std::string ports = First(run.report, "ports_dat");
    // A row can excuse a content that differs from the unfaulted run's, but not a broken format:
    // "ok" is required either way.
    const bool portsWhole = First(run.report, "ports_format") == "ok" &&
                            (ports == baseline.portsDat ||
                             ExcusedWithItsCode(Allowance::OtherPortsDat, flow, baseline, run, fault));
    std::string what;
    if (run.setupRan && !payloadWhole) what += " payload " + FirstDifference(baseline.payloadFiles, seen);
    if (run.setupRan && !portsWhole) {
      what += " PORTS.dat " + (ports == "missing" ? std::string("missing") : First(run.report, "ports_format") + " " + ports);
    }
    // A success code on a damaged payload breaks both 3 and 4 and gives two lines; a failure code
    // after the setup saw the same payload gives just the line for 4.
    if (success && !run.setupRan) broken.push_back("3: success code, but the setup never ran");
    if (success && run.setupRan && !what.empty()) broken.push_back("3: success code on a payload that was not whole:" + what);
    if (run.setupRan && !what.empty()) broken.push_back("4: the setup ran on a payload that was not whole:" + what);
  } else {
    if (success && run.libraryCalls.empty() &&
        !ExcusedWithItsCode(Allowance::NoLibraryEntryCall, flow, baseline, run, fault)) {
      broken.push_back("3: success code, but the library entry was not called");
    }
    if (success && run.emulatorRuns.empty()) broken.push_back("3: success code, but the emulator setup did not run");
    // The listing is compared only when the library was called, so a run that stopped earlier is
    // not blamed for a payload it never used. The emulator setup below is judged separately, by
    // its own listing.
    if (!run.libraryCalls.empty() && run.libraryFiles != baseline.payloadFiles) {
      broken.push_back("4: the library was called beside a payload that was not whole: " +
                       FirstDifference(baseline.payloadFiles, run.libraryFiles));
    }
    if (!run.emulatorRuns.empty() && run.emulatorFiles != baseline.payloadFiles) {
      broken.push_back("4: the emulator setup ran beside a payload that was not whole: " +
                       FirstDifference(baseline.payloadFiles, run.emulatorFiles));
    }
  }

  // 5. Nothing beside the work folder changed; the work folder is gone.
  if (run.tempAfter != run.tempBefore) {
    broken.push_back("5: beside the work folder: " + FirstDifference(run.tempBefore, run.tempAfter));
  }
  if (run.registryAfter != run.registryBefore) {
    // The registry lists are sorted here for the message, as FirstDifference needs; the temp
    // listings above are passed as they are and so must arrive sorted.
    broken.push_back("5: in the registry: " + FirstDifference(Sorted(run.registryBefore), Sorted(run.registryAfter)));
  }
  if (!run.leftovers.empty()) {
    // The row is looked up without its code rule, so that a folder allowed to stay but paired with
    // the wrong exit code gets its own message below.
    const Excuse* kept = Excused(Allowance::KeepWorkFolder, flow, baseline, run, fault);
    if (kept == nullptr) {
      broken.push_back("5: the work folder stayed (" + std::to_string(run.leftovers.size()) + " entries, " +
                       run.leftovers.back() + ")" +
                       (fault != nullptr && InRemoval(*fault, baseline.removalStart) && IsTransientHold(*fault)
                            ? ": one transient error in the end-of-run removal was not absorbed"
                            : ""));
    } else if (!outcome.timedOut && !CodeAllowed(*kept, code, baseline.exitCode)) {
      broken.push_back("5: the work folder stayed under " + std::string(kept->name) + ", but with exit code " +
                       std::to_string(code));
    }
  }

  // 2. After a fault: the unfaulted run's code, or 1001 where the fault made the run fail; a
  // fault in the end-of-run removal leaves the code as it was.
  if (fault != nullptr && !outcome.timedOut && code < 0xC0000000ul) {
    const bool inRemoval = InRemoval(*fault, baseline.removalStart);
    // With an unfaulted code of 0, ending with 1001 is accepted for a fault during the flow but
    // not for one in the removal, when the result was already settled.
    const bool expected = code == baseline.exitCode || (code == 1001 && !inRemoval);
    const Excuse* other = Excused(Allowance::OtherExitCode, flow, baseline, run, fault);
    if (!expected && (other == nullptr || !CodeAllowed(*other, code, baseline.exitCode))) {
      broken.push_back("2: exit code " + std::to_string(code) + " after the fault, expected " +
                       std::to_string(baseline.exitCode) + (inRemoval ? " (a fault in the removal)" : " or 1001"));
    }
  }

  // 6. The driver-mode markers.
  std::vector<std::string> expected;
  const std::size_t setupStart = FirstCallOf(run, "CreateProcessW");
  // The markers are expected from the attempt to start the setup, whether or not it succeeded. In
  // a cleanup flow, or an install that never made the call, the expected list stays empty.
  if (flow.kind == FlowKind::Install && setupStart < run.calls.size()) expected = baseline.markers;
  const bool markerFault = ExcusedWithItsCode(Allowance::FewerMarkers, flow, baseline, run, fault);
  const std::vector<std::string> markers = Sorted(run.markers);
  const std::vector<std::string> wanted = Sorted(expected);
  // includes needs both lists sorted and respects duplicates: against wanted a, b the markers a or
  // none at all pass, but a, a or a, c do not.
  const bool fewer = std::includes(wanted.begin(), wanted.end(), markers.begin(), markers.end());
  // A setup run that failed before its program started still leaves the unfaulted run's markers.
  const Excuse* failedRun = Excused(Allowance::MarkersWithoutSetup, flow, baseline, run, fault);
  // This applies only where no markers were expected, and it asks for the unfaulted run's full
  // set; a part of it is still reported.
  const bool markersOfAFailedRun = expected.empty() && failedRun != nullptr && !outcome.timedOut &&
                                   CodeAllowed(*failedRun, code, baseline.exitCode) &&
                                   markers == Sorted(baseline.markers);
  if (!markersOfAFailedRun && (markerFault ? !fewer : markers != wanted)) {
    std::string seen;
    for (const std::string& m : markers) seen += " " + m;
    std::string want;
    for (const std::string& m : wanted) want += " " + m;
    broken.push_back("6: driver-mode markers" + (seen.empty() ? std::string(" none") : seen) + ", expected" +
                     (want.empty() ? std::string(" none") : want) + (markerFault ? " or fewer" : ""));
  }
  return broken;
}

Baseline BaselineOf(const Flow& flow, const std::vector<std::string>& expectedFiles, const RunResult& run) {
  Baseline baseline;
  // Kept in the order given, so the caller must pass a sorted list: CheckRun compares it by
  // position and hands it to set_difference.
  baseline.payloadFiles = expectedFiles;
  baseline.portsDat = First(run.report, "ports_dat");
  baseline.markers = run.markers;
  baseline.exitCode = run.outcome.exitCode;
  // There is no early exit, so the last matching call decides. If an install's last such calls are
  // numbers 38, 40 and 41, the removal starts at 42. With no match the value stays 0, which means
  // no removal.
  for (const Call& call : run.calls) {
    if (call.function == "GetExitCodeProcess" ||
        (flow.kind == FlowKind::Install && call.function == "RegSetValueExW")) {
      baseline.removalStart = call.n + 1;
    }
  }
  return baseline;
}

std::string PassNote(const RunResult& run) {
  if (run.leftovers.empty()) return std::string();
  std::string text = "the work folder stayed:";
  for (std::size_t i = 0; i < run.leftovers.size() && i < 4; ++i) text += " " + run.leftovers[i];
  // The number is the total, not the rest: six leftovers give four names and then "... (6
  // entries)".
  if (run.leftovers.size() > 4) text += " ... (" + std::to_string(run.leftovers.size()) + " entries)";
  return text;
}

}  // namespace faults
