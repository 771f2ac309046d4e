// Stand-in for the cleanup library PQCOMUSBCLN.dll. The cleanup flow loads it, calls its entry
// RCVCLN_UninstPQCOMUSB with no arguments and unloads it; this one records each call.
//
// STANDIN_CLEANUP_LOG=<path>: each call appends "RCVCLN_UninstPQCOMUSB|<path of this library>"
// as one UTF-8 line.
// STANDIN_CLEANUP_FILES=<path>: each call also appends the files beside this library
// (standin::AppendFolderFiles).
#include <windows.h>

#include <string>

#include "folder_files.h"
#include "standin_win32.h"

// Exported undecorated through cleanup_library.def. With no arguments the cdecl and stdcall
// conventions are the same call, so a caller may declare it either way.
extern "C" int RCVCLN_UninstPQCOMUSB(void) {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&RCVCLN_UninstPQCOMUSB), &self);
  const std::wstring path = standin::ModulePath(self);
  bool present = false;
  const std::wstring log = standin::GetEnv(L"STANDIN_CLEANUP_LOG", &present);
  if (present && !log.empty()) {
    standin::AppendUtf8Line(log, "RCVCLN_UninstPQCOMUSB|" + standin::Utf8(path));
  }
  const std::wstring files = standin::GetEnv(L"STANDIN_CLEANUP_FILES", &present);
  if (present && !files.empty()) {
    standin::AppendFolderFiles(files, path.substr(0, path.find_last_of(L"\\/")));
  }
  return 0;
}
