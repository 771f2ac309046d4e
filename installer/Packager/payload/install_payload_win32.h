// Writing the install payload into the work folder, and the setup.exe path beside it.
#pragma once
#include <windows.h>

#include <string>

// Creates the 20 folders below the work folder (`workFolder` as PrepareWorkFolder gave it, held
// by this process) and writes the 77 files into them, in table order, each created relative
// to its folder's handle, never through a path. Stops at the first folder that cannot be
// created or file that cannot be written whole and returns that Windows error, leaving what it
// wrote for the caller to delete; 0 when everything was written. A folder this process does
// not hold gets nothing (ERROR_INVALID_HANDLE).
DWORD WriteInstallPayload(const std::wstring& workFolder);

// WorkFolder + "setup.exe" built in a MAX_PATH buffer; false when it would not fit.
bool BuildSetupProgramPath(const std::wstring& workFolder, std::wstring& setupProgramPath);

// Only existence counts: a folder of that name passes too.
bool PathExists(const std::wstring& path);
