// Loading a DLL of the system folder by its full path.
#include "support/system_library_win32.h"

#include <string>

HMODULE LoadSystemFolderLibrary(const wchar_t* name) {
  wchar_t system[MAX_PATH + 1] = {};
  const UINT length = GetSystemDirectoryW(system, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(system) + L"\\" + name;
  HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Without the LOAD_LIBRARY_SEARCH_* flags (before Windows 8, or 7 without its update), the
  // altered search looks for the library's imports in its own folder first: the system folder,
  // not the launcher's.
  if (library == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
    library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  return library;
}
