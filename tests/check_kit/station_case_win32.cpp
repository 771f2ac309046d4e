// A run on a window station no one sees shows no box: a box there would wait for an OK that
// never comes, as in a deployment agent's session 0.
#include "kit_cases_win32.h"
#include "kit_registry_win32.h"
#include "launcher_process.h"

namespace {

const wchar_t kKernelKey[] = L"SYSTEM\\CurrentControlSet\\Services\\VtrCe";

}  // namespace

CaseResult CheckInvisibleStation(KitContext& kit) {
  const std::wstring name = L"PqCheckKitStation" + std::to_wstring(GetCurrentProcessId());
  HWINSTA station = CreateWindowStationW(name.c_str(), 0, WINSTA_ALL_ACCESS, nullptr);
  HDESK desktop = nullptr;
  if (station != nullptr) {
    const HWINSTA own = GetProcessWindowStation();
    if (SetProcessWindowStation(station)) {
      desktop = CreateDesktopW(L"PqCheckKitDesktop", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
      SetProcessWindowStation(own);
    }
  }
  std::vector<std::string> problems;
  USEROBJECTFLAGS flags = {};
  DWORD needed = 0;
  if (desktop == nullptr) {
    problems.push_back("no window station and desktop could be made (error " + std::to_string(GetLastError()) + ")");
  } else if (!GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed) || (flags.dwFlags & WSF_VISIBLE)) {
    problems.push_back("the new window station says it is visible");
  }

  // The kernel-mode driver's mark, which makes every run without -KM end with 103 and, on a
  // visible station, say so in a box.
  ProcessOutcome outcome;
  const std::wstring temp = FreshKitFolder(kit, L"station");
  if (problems.empty()) {
    const RegistryValueSnapshot before = TakeRegistrySnapshot(HKEY_LOCAL_MACHINE, kKernelKey, L"KM");
    const DWORD one = 1;
    if (!WriteRegistryValue(HKEY_LOCAL_MACHINE, kKernelKey, L"KM", REG_DWORD, &one, sizeof one)) {
      problems.push_back("HKLM\\...\\VtrCe KM could not be set");
    } else {
      ProcessOptions options = LauncherRunOptions(L"-s1", temp, temp + L"\\report.txt");
      options.program = kit.launcher;
      options.desktop = name + L"\\PqCheckKitDesktop";
      options.boxDesktop = desktop;
      options.timeoutMs = 60000;
      outcome = RunProcess(options);
    }
    const std::string notBack = PutRegistryBack(before);
    if (!notBack.empty()) kit.leftovers.push_back(notBack);
    if (!outcome.started) problems.push_back("the launcher did not start on the unseen desktop");
    else if (outcome.timedOut) problems.push_back("the run did not end: it waits on something no one can see");
    else if (outcome.exitCode != 103) problems.push_back("the run ended with " + std::to_string(outcome.exitCode) + ", not 103");
    for (const SeenBox& box : outcome.boxes) problems.push_back("a box was shown there: " + Utf8(box.text));
    if (FileExists(temp + L"\\report.txt")) problems.push_back("the setup ran despite the conflict");
  }
  if (desktop != nullptr) CloseDesktop(desktop);
  if (station != nullptr) CloseWindowStation(station);
  return Judge("invisible_station_no_box", problems, "a driver-mode conflict on an unseen station ended with 103, no box");
}
