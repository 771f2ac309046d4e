// The self-check's planted fault, forced into one test-only copy of the launcher
// (fault_planted_launcher in cmake/FaultTests.cmake), never into the product: every WriteFile
// of that copy reports that it wrote everything, whatever the system said. A sweep that misses
// the payload this leaves behind is not injecting anything.
#pragma once
#include <windows.h>

inline BOOL PlantedWriteFile(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  ::WriteFile(file, bytes, size, written, overlapped);
  if (written != nullptr) *written = size;
  return TRUE;
}
#define WriteFile PlantedWriteFile
