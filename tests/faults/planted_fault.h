// The self-check's planted faults, forced into one test-only copy of the launcher
// (fault_planted_launcher in cmake/FaultTests.cmake), never into the product. Each ignores what
// one kind of intercepted call reports, and only when the environment variable FAULT_PLANTED
// names it, so the copy behaves as the product until a fault meets the planted place:
//   write     every WriteFile reports that it wrote everything (an import rewritten in place)
//   removal   marking an entry for deletion (NtSetInformationFile, handed out through
//             GetProcAddress) always succeeds
//   stream    a failed fwrite of PORTS.dat leaves no error indicator (a C runtime stream call)
// The copy reads the variable with GetEnvironmentVariableA, an import the product does not
// have: the counting run must name it as a call on neither list.
#pragma once
#include <windows.h>

#include <cstdio>
#include <cstring>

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

using PlantedSetInformationFn = LONG(WINAPI*)(HANDLE, void*, PVOID, ULONG, ULONG);
inline PlantedSetInformationFn g_plantedSetInformation;
inline LONG WINAPI PlantedSetInformationFile(HANDLE file, void* io, PVOID info, ULONG size, ULONG kind) {
  const LONG status = g_plantedSetInformation(file, io, info, size, kind);
  const ULONG kDisposition = 13;  // FileDispositionInformation
  return kind == kDisposition ? 0 : status;
}
inline FARPROC PlantedGetProcAddress(HMODULE module, LPCSTR name) {
  const FARPROC found = ::GetProcAddress(module, name);
  if (found == nullptr || (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0 ||
      std::strcmp(name, "NtSetInformationFile") != 0 || !PlantedFault("removal")) {
    return found;
  }
  g_plantedSetInformation = reinterpret_cast<PlantedSetInformationFn>(reinterpret_cast<void*>(found));
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&PlantedSetInformationFile));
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
