// The install, second-instance and cleanup cases, and SystemTemp's own list.
#include <cwchar>

#include "descriptor_reading_win32.h"
#include "kit_cases_win32.h"
#include "launcher_process.h"

namespace {

bool SamePath(const std::string& a, const std::wstring& b) { return _wcsicmp(Wide(a).c_str(), b.c_str()) == 0; }

std::vector<PayloadFileFacts> SeenFiles(const std::vector<std::string>& lines, std::vector<std::string>& problems) {
  std::vector<PayloadFileFacts> seen;
  for (const std::string& line : lines) {
    if (line.compare(0, 5, "file=") != 0) continue;
    PayloadFileFacts file;
    if (ParseSeenFile(line.substr(5), file)) seen.push_back(file);
    else problems.push_back("unreadable report line " + line);
  }
  return seen;
}

std::string RunFacts(const ProcessOutcome& outcome) {
  if (!outcome.started) return "did not start";
  if (outcome.timedOut) return "did not end in time";
  std::string text = "ended with " + std::to_string(outcome.exitCode);
  if (!outcome.boxes.empty()) text += " after a box \"" + Utf8(outcome.boxes[0].text) + "\"";
  return text;
}

void ExpectEnded(const ProcessOutcome& outcome, DWORD code, const std::string& who, std::vector<std::string>& problems) {
  if (!outcome.started || outcome.timedOut || outcome.exitCode != code || !outcome.boxes.empty()) {
    problems.push_back(who + " " + RunFacts(outcome) + " (expected " + std::to_string(code) + ", no box)");
  }
}

}  // namespace

std::vector<CaseResult> CheckHeldInstall(KitContext& kit, const CarriedPayload& payload, unsigned holdMs) {
  const std::wstring temp = FreshKitFolder(kit, L"install");
  const std::wstring report = temp + L"\\report.txt";
  const std::wstring secondReport = temp + L"\\second-report.txt";
  const bool leftBefore = FolderExists(LauncherWorkFolder());
  ProcessOptions first = LauncherRunOptions(L"-s1", temp, report, {{L"STANDIN_SETUP_SLEEP_MS", std::to_wstring(holdMs)}});
  first.program = kit.launcher;
  RunningProcess running;
  const bool started = StartProcess(first, running);

  // While the setup sleeps: the work folder as the system shows it, and a second launcher.
  const bool held = started && WaitFor([&] { return FileExists(report); }, 120000);
  FolderDescriptor descriptor;
  ProcessOutcome second;
  bool firstStillRan = false;
  if (held) {
    descriptor = ReadFolderDescriptor(LauncherWorkFolder());
    ProcessOptions options = LauncherRunOptions(L"-s1", temp, secondReport);
    options.program = kit.launcher;
    second = RunProcess(options);
    firstStillRan = WaitForSingleObject(running.info.hProcess, 0) == WAIT_TIMEOUT;
  }
  ProcessOutcome outcome;
  if (started) outcome = WaitForOutcome(running, holdMs + 120000);
  const bool goneAfter = !FolderExists(LauncherWorkFolder());

  std::vector<CaseResult> results;
  const std::vector<std::string> lines = ReadLines(report);
  const Report facts = ReadReport(report);
  {
    std::vector<std::string> problems;
    ExpectEnded(outcome, 0, "the launcher", problems);
    if (lines.empty()) {
      problems.push_back("the setup did not run");
    } else {
      const std::vector<PayloadFileFacts> seen = SeenFiles(lines, problems);
      for (const std::string& difference : PayloadDifferences(payload.install, seen, {"PORTS.dat"})) {
        problems.push_back(difference);
      }
    }
    results.push_back(Judge("silent_install", problems,
                            "-s1 ended with 0; the setup saw all " + std::to_string(payload.install.size()) +
                                " payload files as carried, and PORTS.dat"));
  }
  {
    std::vector<std::string> problems;
    const std::string folder = First(facts, "program_folder");
    if (!SamePath(folder, LauncherWorkFolder())) {
      problems.push_back("the setup ran from " + (folder.empty() ? std::string("(no report)") : folder) +
                         ", not " + Utf8(LauncherWorkFolder()));
    }
    if (!SamePath(First(facts, "current_folder"), LauncherWorkFolder())) {
      problems.push_back("the setup's current folder was " + First(facts, "current_folder"));
    }
    if (!goneAfter) problems.push_back("the work folder is still there after the run");
    if (leftBefore) problems.push_back("a work folder was there before the run (left by an earlier one)");
    results.push_back(Judge("work_folder_in_system_temp", problems,
                            "the setup ran in " + Utf8(LauncherWorkFolder()) + ", which is gone afterwards"));
  }
  if (!descriptor.read) {
    results.push_back(Judge("work_folder_access_list",
                            {held ? "the work folder's descriptor could not be read (error " +
                                        std::to_string(descriptor.error) + ")"
                                  : "the setup never ran, so there was no work folder to read"},
                            ""));
  } else if (kit.underWine) {
    results.push_back(NotApplicable("work_folder_access_list",
                                    "Wine keeps no descriptors for files and shows one made from the Unix mode (read: " +
                                        descriptor.sddl + ")"));
  } else {
    std::vector<std::string> problems;
    if (!IsProtectedWorkFolderDescriptor(descriptor.facts, true)) {
      problems.push_back("the launcher's own rule refuses what was read: " + descriptor.sddl);
    }
    results.push_back(Judge("work_folder_access_list", problems, "read back during the run: " + descriptor.sddl));
  }
  {
    std::vector<std::string> problems;
    if (!held) problems.push_back("no first launcher held the run");
    ExpectEnded(second, 101, "the second launcher", problems);
    if (FileExists(secondReport)) problems.push_back("the second launcher ran a setup");
    if (held && !firstStillRan) {
      problems.push_back("the first run had ended before the second did: the hold proves nothing (try --hold-ms)");
    }
    results.push_back(Judge("second_instance_101", problems, "while the first run's setup slept, a second launcher ended with 101"));
  }
  return results;
}

std::vector<CaseResult> CheckCleanup(KitContext& kit, const CarriedPayload& payload) {
  const std::wstring logs = FreshKitFolder(kit, L"cleanup");
  const std::wstring files = logs + L"\\library-files.txt";
  ProcessOptions options = CleanupRunOptions(logs, logs, {{L"STANDIN_CLEANUP_FILES", files}});
  options.program = kit.launcher;
  options.timeoutMs = 120000;
  const ProcessOutcome outcome = RunProcess(options);

  std::vector<CaseResult> results;
  {
    std::vector<std::string> problems;
    ExpectEnded(outcome, 0, "the launcher", problems);
    const std::vector<std::string> calls = ReadLines(logs + L"\\cleanup.log");
    if (calls.size() != 1) problems.push_back("the cleanup library's entry was called " + std::to_string(calls.size()) + " times");
    const std::vector<PayloadFileFacts> seen = SeenFiles(ReadLines(files), problems);
    for (const std::string& difference : PayloadDifferences(payload.cleanup, seen, {})) problems.push_back(difference);
    if (FolderExists(LauncherWorkFolder())) problems.push_back("the work folder is still there after the run");
    results.push_back(Judge("cleanup_u3", problems,
                            "-u3 ended with 0; the library's entry ran once beside all " +
                                std::to_string(payload.cleanup.size()) + " cleanup files as carried"));
  }
  {
    const std::string expected = kit.nativeIs64 ? "VPESetup64.exe" : "VPESetup32.exe";
    const std::vector<std::string> runs = ReadLines(logs + L"\\emulator.log");
    std::vector<std::string> problems;
    if (runs.size() != 1) {
      problems.push_back("the emulator setup ran " + std::to_string(runs.size()) + " times");
    } else if (runs[0].compare(0, expected.size() + 1, expected + "|") != 0) {
      problems.push_back("on " + std::string(kit.nativeIs64 ? "64" : "32") + "-bit Windows the launcher ran " +
                         runs[0].substr(0, runs[0].find('|')) + ", not " + expected);
    }
    results.push_back(Judge("emulator_setup_word_size", problems,
                            std::string(kit.nativeIs64 ? "64" : "32") + "-bit system: " + expected + " ran"));
  }
  return results;
}

CaseResult CheckSystemTempAccessList(const KitContext& kit) {
  const FolderDescriptor descriptor = ReadFolderDescriptor(SystemTempFolder());
  if (!descriptor.read) {
    return Judge("system_temp_access_list",
                 {"SystemTemp's descriptor could not be read (error " + std::to_string(descriptor.error) + ")"}, "");
  }
  if (kit.underWine) {
    return NotApplicable("system_temp_access_list",
                         "Wine makes SystemTemp with a descriptor made from the Unix mode, not as Windows makes it (read: " +
                             descriptor.sddl + ")");
  }
  std::vector<std::string> problems;
  if (!IsAdministratorsOnlyBaseDescriptor(descriptor.facts, true)) {
    problems.push_back("the launcher's own rule refuses it, so every run here ends with 1001: " + descriptor.sddl);
  }
  const std::string whose = kit.systemTempBefore ? "there before the kit ran" : "made by the launcher's first run here";
  return Judge("system_temp_access_list", problems, whose + ", as found: " + descriptor.sddl);
}
