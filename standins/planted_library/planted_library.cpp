// A DLL a hostile user leaves beside the launcher under a system DLL's name (comctl32.dll,
// version.dll, ...). It says so whenever a process loads it, and exports the common-controls
// start-up calls, so a program that imports them from it still runs on instead of failing to
// load: a load shows in the log, not only as a broken start.
//
// STANDIN_PLANTED_LOG=<path>: each load appends "loaded|<path of this library>|<program>" as one
// UTF-8 line.
#include <windows.h>

#include <string>

#include "standin_win32.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    bool present = false;
    const std::wstring log = standin::GetEnv(L"STANDIN_PLANTED_LOG", &present);
    if (present && !log.empty()) {
      standin::AppendUtf8Line(log, "loaded|" + standin::Utf8(standin::ModulePath(self)) + "|" +
                                       standin::Utf8(standin::ModulePath(nullptr)));
    }
  }
  return TRUE;
}

// Exported undecorated through planted_library.def, under comctl32's names.
extern "C" BOOL WINAPI PlantedInitCommonControlsEx(const void*) { return TRUE; }
extern "C" void WINAPI PlantedInitCommonControls() {}
