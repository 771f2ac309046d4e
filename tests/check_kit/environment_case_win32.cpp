// The children's environment: the user's own variables never reach the setup.
#include "environment_judgement.h"
#include "kit_cases_win32.h"
#include "kit_registry_win32.h"
#include "launcher_process.h"

namespace {

const wchar_t kUserEnvironment[] = L"Environment";

std::wstring ProcessPath() {
  std::vector<wchar_t> path(GetEnvironmentVariableW(L"PATH", nullptr, 0) + 1);
  GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size()));
  return path.data();
}

}  // namespace

CaseResult CheckChildrenEnvironment(KitContext& kit) {
  const std::wstring root = FreshKitFolder(kit, L"environment");
  const std::wstring userTemp = root + L"\\usertemp";
  const std::wstring userBin = root + L"\\userbin";
  CreateDirectoryW(userTemp.c_str(), nullptr);
  CreateDirectoryW(userBin.c_str(), nullptr);
  const std::wstring report = root + L"\\report.txt";

  // The user's PATH gets a folder of the user's in front, as a user's own tool would put it,
  // in the registry and in the launcher's environment (which a logon builds from it).
  const RegistryValueSnapshot before = TakeRegistrySnapshot(HKEY_CURRENT_USER, kUserEnvironment, L"PATH");
  std::wstring userPath = userBin;
  if (before.present && before.data.size() >= sizeof(wchar_t)) {
    userPath += L";" + std::wstring(reinterpret_cast<const wchar_t*>(before.data.data()),
                                    before.data.size() / sizeof(wchar_t) - 1);
  }
  const DWORD type = before.present && before.type == REG_EXPAND_SZ ? REG_EXPAND_SZ : REG_SZ;
  const bool set = WriteRegistryValue(HKEY_CURRENT_USER, kUserEnvironment, L"PATH", type, userPath.c_str(),
                                      static_cast<DWORD>((userPath.size() + 1) * sizeof(wchar_t)));
  ProcessOptions options = LauncherRunOptions(L"-s1", userTemp, report,
                                              {{L"PATH", userBin + L";" + ProcessPath()},
                                               {L"ComSpec", userBin + L"\\cmd.exe"},
                                               {L"windir", userBin}});
  options.program = kit.launcher;
  options.timeoutMs = 120000;
  const ProcessOutcome outcome = set ? RunProcess(options) : ProcessOutcome{};
  const std::string notBack = PutRegistryBack(before);
  if (!notBack.empty()) kit.leftovers.push_back(notBack);

  std::vector<std::string> problems;
  if (!set) problems.push_back("HKCU\\Environment PATH could not be set");
  if (!outcome.started || outcome.timedOut || outcome.exitCode != 0) {
    problems.push_back("the launcher " + std::string(outcome.timedOut ? "did not end in time" : "ended with ") +
                       (outcome.timedOut ? "" : std::to_string(outcome.exitCode)));
  }
  const Report seen = ReadReport(report);
  if (seen.empty()) {
    problems.push_back("the setup did not run");
  } else {
    ChildEnvironmentFacts facts;
    for (const auto& line : seen) {
      if (line.first.compare(0, 4, "env_") == 0) facts.variables.emplace_back(line.first.substr(4), line.second);
    }
    facts.tempWritten = First(seen, "temp_written") == "1";
    facts.workFolder = Utf8(LauncherWorkFolder());
    facts.userFolders = {Utf8(root)};
    for (const std::string& problem : ChildEnvironmentProblems(facts)) problems.push_back(problem);
  }
  if (!FolderEntries(userTemp).empty()) problems.push_back("a child wrote into the user's TEMP");
  return Judge("children_environment", problems,
               "TEMP=" + First(seen, "env_TEMP") + "; no entry of the user's PATH, ComSpec or windir reached the setup");
}
