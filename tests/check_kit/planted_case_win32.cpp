// DLLs a user leaves beside the launcher and in its .local folder, under the names of system
// DLLs that are no KnownDLLs: none is ever loaded into the elevated launcher.
#include "kit_cases_win32.h"
#include "launcher_process.h"

namespace {

const wchar_t* const kPlantedNames[] = {L"comctl32.dll", L"version.dll", L"uxtheme.dll", L"dwmapi.dll",
                                        L"cryptbase.dll"};

// Inside "<launcher>.exe.local": the folder itself, and the common controls' side-by-side
// folders a redirection looks in (Wine's own name for them, and Windows' for both word sizes).
const wchar_t* const kLocalFolders[] = {
    L"",
    L"amd64_microsoft.windows.common-controls_6595b64144ccf1df_6.0.2600.2982_none_deadbeef",
    L"amd64_microsoft.windows.common-controls_6595b64144ccf1df_6.0.19041.1110_none_60b5254171f9507e",
    L"x86_microsoft.windows.common-controls_6595b64144ccf1df_6.0.19041.1110_none_a8625c1886757984",
};

// Wine loads a DLL found by search instead of its own only when told to at the process start.
bool WinePrefersPlantedComctl32() {
  wchar_t overrides[512] = {};
  GetEnvironmentVariableW(L"WINEDLLOVERRIDES", overrides, 512);
  const std::wstring text = overrides;
  const std::size_t name = text.find(L"comctl32");
  return name != std::wstring::npos && text.find(L"=n", name) != std::wstring::npos;
}

// The logging DLL loaded by its path must log, or an empty log below would prove nothing.
bool LoggingLibraryLogs(const KitContext& kit, std::string& problem) {
  const std::wstring folder = FreshKitFolder(kit, L"planted-probe");
  const std::wstring probe = folder + L"\\planted_probe.dll";
  const std::wstring log = folder + L"\\loads.log";
  if (!CopyFileW(kit.plantedLibrary.c_str(), probe.c_str(), FALSE)) {
    problem = "cannot copy " + Utf8(kit.plantedLibrary);
    return false;
  }
  SetEnvironmentVariableW(L"STANDIN_PLANTED_LOG", log.c_str());
  const HMODULE loaded = LoadLibraryW(probe.c_str());
  SetEnvironmentVariableW(L"STANDIN_PLANTED_LOG", nullptr);
  if (loaded != nullptr) FreeLibrary(loaded);
  const bool logged = ReadFileBytes(log).find("loaded|") != std::string::npos;
  if (!logged) problem = "the logging DLL loaded by its path logged nothing, so no load below could show";
  RemoveTree(folder);
  return logged;
}

}  // namespace

std::vector<CaseResult> CheckPlantedLibraries(KitContext& kit) {
  std::string problem;
  if (!LoggingLibraryLogs(kit, problem)) {
    return {Judge("planted_beside_launcher", {problem}, ""), Judge("planted_in_local_folder", {problem}, "")};
  }
  const std::wstring downloads = FreshKitFolder(kit, L"downloads");
  const std::wstring launcher = downloads + L"\\PQVirtualPortDriverSetup.exe";
  std::vector<std::string> setupProblems;
  if (!CopyFileW(kit.launcher.c_str(), launcher.c_str(), FALSE)) setupProblems.push_back("cannot copy the launcher");
  int planted = 0;
  for (const wchar_t* sub : kLocalFolders) {
    std::wstring local = launcher + L".local";
    if (*sub != L'\0') local += std::wstring(L"\\") + sub;
    CreateDirectoryW(local.c_str(), nullptr);
    for (const wchar_t* name : kPlantedNames) {
      if (*sub == L'\0' && CopyFileW(kit.plantedLibrary.c_str(), (downloads + L"\\" + name).c_str(), FALSE)) ++planted;
      if (CopyFileW(kit.plantedLibrary.c_str(), (local + L"\\" + name).c_str(), FALSE)) ++planted;
    }
  }
  const int wanted = static_cast<int>((1 + sizeof kLocalFolders / sizeof kLocalFolders[0]) *
                                      (sizeof kPlantedNames / sizeof kPlantedNames[0]));
  if (planted != wanted) setupProblems.push_back("only " + std::to_string(planted) + " of " + std::to_string(wanted) + " DLLs could be planted");

  const std::wstring temp = FreshKitFolder(kit, L"planted-temp");
  const std::wstring log = temp + L"\\loads.log";
  ProcessOptions options = LauncherRunOptions(L"-s1", temp, temp + L"\\report.txt", {{L"STANDIN_PLANTED_LOG", log}});
  options.program = launcher;
  options.timeoutMs = 120000;
  const ProcessOutcome outcome = setupProblems.empty() ? RunProcess(options) : ProcessOutcome{};
  if (!outcome.started || outcome.timedOut || outcome.exitCode != 0 || !outcome.boxes.empty()) {
    setupProblems.push_back("the run beside the planted DLLs " +
                            std::string(outcome.timedOut ? "did not end in time" : "ended with " + std::to_string(outcome.exitCode)) +
                            (outcome.boxes.empty() ? "" : " after a box"));
  }
  if (ReadReport(temp + L"\\report.txt").empty()) setupProblems.push_back("the setup did not run");

  std::vector<std::string> besideLoads = setupProblems;
  std::vector<std::string> localLoads = setupProblems;
  for (const std::string& line : ReadLines(log)) {
    const std::size_t end = line.find('|', 7);
    const std::string path = line.substr(7, end == std::string::npos ? std::string::npos : end - 7);
    const bool inLocal = path.find(".local\\") != std::string::npos || path.find(".local/") != std::string::npos;
    (inLocal ? localLoads : besideLoads).push_back("loaded " + path);
  }
  RemoveTree(downloads);
  RemoveTree(temp);

  std::vector<CaseResult> results;
  if (kit.underWine && !WinePrefersPlantedComctl32() && besideLoads.empty()) {
    results.push_back(NotApplicable("planted_beside_launcher",
                                    "Wine prefers its builtin DLLs to those found by search unless WINEDLLOVERRIDES says "
                                    "comctl32=n at the start"));
  } else {
    results.push_back(Judge("planted_beside_launcher", besideLoads,
                            "5 DLLs beside a copy of the launcher, none loaded; the run installed"));
  }
  if (kit.underWine && localLoads.empty()) {
    results.push_back(NotApplicable("planted_in_local_folder",
                                    "Wine never reads a .local folder or side-by-side redirection (none of the " +
                                        std::to_string(wanted - 5) + " planted there loaded)"));
  } else {
    results.push_back(Judge("planted_in_local_folder", localLoads,
                            std::to_string(wanted - 5) + " DLLs in .local and its side-by-side folders, none loaded"));
  }
  return results;
}
