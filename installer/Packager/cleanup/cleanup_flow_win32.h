#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "cleanup/cleanup_flow.h"

// The cleanup flow (-u3) with the real platform calls. Once the port-emulator setup has ended,
// `controlWindow` gets the end message, so the final message loop ends after a clean run.
LauncherError RunCleanupFlow(HWND controlWindow);

CleanupFlowSteps RealCleanupFlowSteps(HWND controlWindow);

// Loads the cleanup library by its full path. The DLLs it needs come only from its own folder
// and System32; systems without those search flags refuse them with ERROR_INVALID_PARAMETER and
// then load it with the altered search path (its own folder first).
HMODULE LoadCleanupLibrary(const std::wstring& path);
// The same through `loadLibraryEx` (LoadLibraryExW's path and flags), so a test can fake it.
HMODULE LoadCleanupLibraryWith(const std::wstring& path,
                               const std::function<HMODULE(const wchar_t* path, DWORD flags)>& loadLibraryEx);
