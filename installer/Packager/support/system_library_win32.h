// Loading a DLL of the system folder by its full path: for a system DLL that is no KnownDLL,
// which the loader would otherwise look for in the launcher's folder first.
#pragma once
#include <windows.h>

// `name` (a file name such as L"comctl32.dll") from the system folder, its own imports from the
// system folder too; null when it cannot be loaded. The library stays loaded.
HMODULE LoadSystemFolderLibrary(const wchar_t* name);
