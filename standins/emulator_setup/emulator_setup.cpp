// Stand-in for the port-emulator setups VPESetup32.exe and VPESetup64.exe (one source, built for
// both word sizes). The cleanup flow runs the one for the machine's word size with "/9" and waits
// for it; this program records that it ran and how, and ends at once.
//
// STANDIN_EMULATOR_LOG=<path>: append "<own exe name>|<argument text>" as one UTF-8 line.
// STANDIN_EMULATOR_FILES=<path>: append the files beside this program (standin::AppendFolderFiles).
// STANDIN_EMULATOR_ENVIRONMENT=<path>: append its environment's lines (standin::EnvironmentReport).
// STANDIN_EMULATOR_EXIT=<decimal>: end with that process exit status (default 0), for instance
// 3221225477 (0xC0000005) to look like a crash.
// STANDIN_EMULATOR_EXIT_FIRST=1: end with that status before anything is logged, as a program
// whose start the system broke.
// STANDIN_EMULATOR_SLEEP_MS=<ms>: wait that long (at most 60000) after logging, before ending.
#include <windows.h>

#include <cwchar>
#include <string>

#include "folder_files.h"
#include "standin_win32.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  bool present = false;
  const std::wstring exitStatus = standin::GetEnv(L"STANDIN_EMULATOR_EXIT", &present);
  const bool exitGiven = present;
  if (exitGiven && standin::GetEnv(L"STANDIN_EMULATOR_EXIT_FIRST", &present) == L"1") {
    return static_cast<int>(std::wcstoul(exitStatus.c_str(), nullptr, 10));
  }
  const std::wstring log = standin::GetEnv(L"STANDIN_EMULATOR_LOG", &present);
  if (present && !log.empty()) {
    const std::wstring path = standin::ModulePath(nullptr);
    const std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
    standin::AppendUtf8Line(log, standin::Utf8(name + L"|" +
                                                 standin::ArgumentText(GetCommandLineW())));
  }
  const std::wstring files = standin::GetEnv(L"STANDIN_EMULATOR_FILES", &present);
  if (present && !files.empty()) {
    const std::wstring path = standin::ModulePath(nullptr);
    standin::AppendFolderFiles(files, path.substr(0, path.find_last_of(L"\\/")));
  }
  const std::wstring environment = standin::GetEnv(L"STANDIN_EMULATOR_ENVIRONMENT", &present);
  if (present && !environment.empty()) {
    std::string lines = standin::EnvironmentReport();
    lines.pop_back();
    standin::AppendUtf8Line(environment, lines);
  }
  const std::wstring sleep = standin::GetEnv(L"STANDIN_EMULATOR_SLEEP_MS", &present);
  if (present) {
    const unsigned long ms = std::wcstoul(sleep.c_str(), nullptr, 10);
    Sleep(ms < 60000 ? ms : 60000);
  }
  if (exitGiven) return static_cast<int>(std::wcstoul(exitStatus.c_str(), nullptr, 10));
  return 0;
}
