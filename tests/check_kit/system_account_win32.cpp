// The SYSTEM part of the kit (system_account_win32.h).
#include "system_account_win32.h"

#include <windows.h>

#include "launcher_process.h"
#include "support/account_win32.h"

int RunSystemPart(const std::wstring& launcher, const std::wstring& resultFolder) {
  std::string result = "started=1\n";
  std::vector<BYTE> sidBuffer;
  result += "account=" + Utf8(SidText(CurrentUserSid(sidBuffer))) + "\n";
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  result += "session=" + std::to_string(session) + "\n";

  const std::wstring report = resultFolder + L"\\system-setup.txt";
  ProcessOptions options = LauncherRunOptions(L"-s1", resultFolder, report);
  options.program = launcher;
  options.timeoutMs = 120000;
  const ProcessOutcome outcome = RunProcess(options);
  result += "launcher_started=" + std::string(outcome.started ? "1" : "0") + "\n";
  result += "timed_out=" + std::string(outcome.timedOut ? "1" : "0") + "\n";
  result += "exit_code=" + std::to_string(outcome.exitCode) + "\n";
  result += "boxes=" + std::to_string(outcome.boxes.size()) + "\n";
  result += "setup_folder=" + First(ReadReport(report), "program_folder") + "\n";
  result += "work_folder=" + Utf8(LauncherWorkFolder()) + "\n";
  result += "work_folder_gone=" + std::string(FolderExists(LauncherWorkFolder()) ? "0" : "1") + "\n";

  const std::wstring partial = resultFolder + L"\\system-result.partial";
  WriteFileBytes(partial, result);
  return MoveFileExW(partial.c_str(), (resultFolder + L"\\" + kSystemResultName).c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
