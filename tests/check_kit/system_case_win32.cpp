// The launcher run as SYSTEM, as deployment agents run it: this program starts itself through a
// one-shot scheduled task, which runs a silent install and leaves its result in a folder only
// administrators and SYSTEM can write; the task is removed again.
#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <cwchar>

#include "kit_cases_win32.h"
#include "launcher_process.h"
#include "scheduled_task_win32.h"
#include "system_account_win32.h"

namespace {

constexpr char kSystemSid[] = "S-1-5-18";

std::string HexCode(HRESULT code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
  return text;
}

// A new folder in the Windows folder's Temp, owned by Administrators with a protected list for
// Administrators and SYSTEM alone; empty when it cannot be made new.
std::wstring MakeResultFolder() {
  wchar_t windows[MAX_PATH + 1] = {};
  const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return std::wstring();
  const std::wstring folder = std::wstring(windows) + L"\\Temp\\PqCheckKit-" + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(GetTickCount64());
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, nullptr, FALSE};
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", SDDL_REVISION_1,
                                                            &attributes.lpSecurityDescriptor, nullptr)) {
    return std::wstring();
  }
  const BOOL made = CreateDirectoryW(folder.c_str(), &attributes);
  LocalFree(attributes.lpSecurityDescriptor);
  return made ? folder : std::wstring();
}

}  // namespace

CaseResult CheckRunAsSystem(KitContext& kit) {
  const char* const name = "runs_as_system";
  const std::wstring results = MakeResultFolder();
  if (results.empty()) return Judge(name, {"no result folder could be made (error " + std::to_string(GetLastError()) + ")"}, "");
  const std::wstring task = L"PqLauncherCheckKit-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring arguments = L"--system-part \"" + results + L"\" --launcher \"" + kit.launcher + L"\"";
  const std::wstring resultFile = results + L"\\" + kSystemResultName;

  const TaskStep started = RegisterAndStartSystemTask(task, kit.checker, arguments, FolderOfPath(kit.checker));
  // Windows starts a task within seconds; the install then takes what a run takes.
  const DWORD bound = kit.underWine ? 20000 : 180000;
  const bool answered = started.done && WaitFor([&] { return FileExists(resultFile); }, bound);
  const Report result = ReadReport(resultFile);
  const TaskStep deleted = DeleteTask(task);
  if (!deleted.done && (started.done || started.failedStep != "CoCreateInstance(TaskScheduler)")) {
    kit.leftovers.push_back("the scheduled task \\" + Utf8(task) + " (" + deleted.failedStep + " " + HexCode(deleted.error) + ")");
  }
  RemoveTree(results);
  if (GetFileAttributesW(results.c_str()) != INVALID_FILE_ATTRIBUTES) kit.leftovers.push_back(Utf8(results));

  if (!started.done) {
    const std::string why = "the task could not be started: " + started.failedStep + " " + HexCode(started.error);
    if (kit.underWine) return NotApplicable(name, "Wine's Task Scheduler cannot run it (" + why + ")");
    return Judge(name, {why}, "");
  }
  if (!answered) {
    const std::string why = "the task was registered and started, but its SYSTEM part left no result within " +
                            std::to_string(bound / 1000) + " s";
    if (kit.underWine) return NotApplicable(name, "Wine registers tasks but runs none (" + why + ")");
    return Judge(name, {why}, "");
  }
  if (kit.underWine && First(result, "account") != kSystemSid) {
    return NotApplicable(name, "Wine ran the task as the prefix's user " + First(result, "account") + ", not as SYSTEM");
  }
  std::vector<std::string> problems;
  if (First(result, "account") != kSystemSid) problems.push_back("the task ran as " + First(result, "account") + ", not SYSTEM");
  if (First(result, "timed_out") != "0" || First(result, "exit_code") != "0" || First(result, "boxes") != "0") {
    problems.push_back("the launcher as SYSTEM ended with " + First(result, "exit_code") +
                       (First(result, "timed_out") == "1" ? " (timed out)" : "") + ", " + First(result, "boxes") + " box(es)");
  }
  if (_wcsicmp(Wide(First(result, "setup_folder")).c_str(), Wide(First(result, "work_folder")).c_str()) != 0) {
    problems.push_back("the setup ran from " + First(result, "setup_folder") + ", not " + First(result, "work_folder"));
  }
  if (First(result, "work_folder_gone") != "1") problems.push_back("the work folder stayed after the SYSTEM run");
  return Judge(name, problems,
               "a scheduled task ran the kit as SYSTEM in session " + First(result, "session") +
                   ": -s1 ended with 0, the setup ran in " + First(result, "setup_folder") + "; the task is removed");
}
