// Stand-in for the port-emulator setups VPESetup32.exe and VPESetup64.exe (one source, built for
// both word sizes). The cleanup flow runs the one for the machine's word size with "/9" and waits
// for it; this program records that it ran and how, and ends at once.
//
// STANDIN_EMULATOR_LOG=<path>: append "<own exe name>|<argument text>" as one UTF-8 line.
#include <windows.h>

#include <string>

#include "standin_win32.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  bool present = false;
  const std::wstring log = standin::GetEnv(L"STANDIN_EMULATOR_LOG", &present);
  if (present && !log.empty()) {
    const std::wstring path = standin::ModulePath(nullptr);
    const std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
    standin::AppendUtf8Line(log, standin::ToUtf8(name + L"|" +
                                                 standin::ArgumentText(GetCommandLineW())));
  }
  return 0;
}
