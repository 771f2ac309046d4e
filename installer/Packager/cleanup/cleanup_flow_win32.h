// The cleanup flow's real steps and the loading of the cleanup library.
#pragma once
#include <windows.h>

#include <string>

#include "cleanup/cleanup_flow.h"

// The cleanup flow's steps (-u3) with the real platform calls.
extern const CleanupFlowSteps kRealCleanupFlowSteps;

// Loads the cleanup library by its full path. The DLLs it needs come only from its own folder
// and System32; systems without those search flags refuse them with ERROR_INVALID_PARAMETER and
// then load it with the altered search path (its own folder first).
HMODULE LoadCleanupLibrary(const std::wstring& path);

// The system calls LoadCleanupLibrary makes.
struct LibraryCalls {
  HMODULE(WINAPI* loadLibraryEx)(LPCWSTR path, HANDLE reserved, DWORD flags);
};
// Makes LoadCleanupLibrary use `calls` (null: the real ones again); returns those in use before.
const LibraryCalls* SetLibraryCallsForTesting(const LibraryCalls* calls);
