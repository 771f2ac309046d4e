// The self-check's planted faults, forced into one test-only copy of the launcher
// (fault_planted_launcher in cmake/FaultTests.cmake), never into the product. Each ignores or
// mishandles what one kind of intercepted call reports, and only when the environment variable
// FAULT_PLANTED names it, so the copy behaves as the product until a fault meets the planted
// place:
//   write     every WriteFile reports that it wrote everything (an import rewritten in place)
//   create    a payload file that NtCreateFile (handed out through GetProcAddress) failed to
//             create is taken as created, its bytes written to NUL
//   stream    a failed fwrite of PORTS.dat leaves no error indicator (a C runtime stream call)
//   end       a failed post of the final loop's end message is taken as posted: the loop waits
//             for a message that never comes
//   code      a failed GetMessageW in the final loop leaves its error as the run's exit code
//   final     a transient hold met by the tree removal is taken as lasting: nothing is retried,
//             so one sharing violation at the end of the run leaves the work folder
//   markers   the install flow does not look at an allocation that failed before the setup:
//             the setup's own start check refuses it, but the driver-mode markers are written
// The copy reads the variable with GetEnvironmentVariableA (and clears a stream's error with
// clearerr), imports the product does not have: the counting run must name them as calls on
// neither list.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "support/retry_policy.h"

inline bool PlantedFault(const char* kind) {
  char value[32] = {};
  const DWORD n = GetEnvironmentVariableA("FAULT_PLANTED", value, sizeof value);
  return n > 0 && n < sizeof value && std::strcmp(value, kind) == 0;
}

inline BOOL PlantedWriteFile(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  const BOOL ok = ::WriteFile(file, bytes, size, written, overlapped);
  if (!PlantedFault("write")) return ok;
  if (written != nullptr) *written = size;
  return TRUE;
}
#define WriteFile PlantedWriteFile

using PlantedCreateFileFn = LONG(WINAPI*)(HANDLE*, ACCESS_MASK, void*, void*, LARGE_INTEGER*, ULONG, ULONG, ULONG,
                                          ULONG, void*, ULONG);
inline PlantedCreateFileFn g_plantedCreateFile;
inline LONG WINAPI PlantedNtCreateFile(HANDLE* file, ACCESS_MASK access, void* attributes, void* io,
                                       LARGE_INTEGER* allocation, ULONG fileAttributes, ULONG share,
                                       ULONG disposition, ULONG options, void* ea, ULONG eaLength) {
  const LONG status = g_plantedCreateFile(file, access, attributes, io, allocation, fileAttributes, share,
                                          disposition, options, ea, eaLength);
  const ULONG kDirectoryFile = 0x1;  // FILE_DIRECTORY_FILE
  if (status >= 0 || (options & kDirectoryFile) != 0) return status;
  // The failed file is taken as created: its bytes go nowhere.
  *file = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  return 0;
}
inline FARPROC PlantedGetProcAddress(HMODULE module, LPCSTR name) {
  const FARPROC found = ::GetProcAddress(module, name);
  if (found == nullptr || (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0 || std::strcmp(name, "NtCreateFile") != 0 ||
      !PlantedFault("create")) {
    return found;
  }
  g_plantedCreateFile = reinterpret_cast<PlantedCreateFileFn>(reinterpret_cast<void*>(found));
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&PlantedNtCreateFile));
}
#define GetProcAddress(module, name) PlantedGetProcAddress(module, name)

namespace std {
inline size_t PlantedFwrite(const void* bytes, size_t size, size_t count, FILE* stream) {
  const size_t put = ::fwrite(bytes, size, count, stream);
  if (put != count && PlantedFault("stream")) clearerr(stream);
  return put;
}
}  // namespace std
#define fwrite(bytes, size, count, stream) PlantedFwrite(bytes, size, count, stream)

inline BOOL PlantedPostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const BOOL posted = ::PostMessageW(window, message, wParam, lParam);
  return posted || !PlantedFault("end") ? posted : TRUE;
}
#define PostMessageW PlantedPostMessageW

extern std::int32_t ControlExitCode;  // the code the final loop returns (control_window_win32.cpp)
inline BOOL PlantedGetMessageW(MSG* message, HWND window, UINT first, UINT last) {
  const BOOL got = ::GetMessageW(message, window, first, last);
  if (got == -1 && PlantedFault("code")) ControlExitCode = static_cast<std::int32_t>(GetLastError());
  return got;
}
#define GetMessageW PlantedGetMessageW

inline bool PlantedIsTransientHoldError(std::uint32_t windowsError) {
  return !PlantedFault("final") && IsTransientHoldError(windowsError);
}
#define IsTransientHoldError(windowsError) PlantedIsTransientHoldError(windowsError)

// The flow's own check of the memory (InstallFlowSteps::memoryRanShort) before the setup.
#define memoryRanShort() memoryRanShort() && !PlantedFault("markers")
