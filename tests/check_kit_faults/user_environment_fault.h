// The check kit's planted fault user_environment (cmake/CheckKitFaults.cmake), forced into one
// copy of run_setup_win32.cpp, never into the product: the block the launcher built for its
// children is dropped at the start, so each setup program inherits the launcher's own
// environment, the user's TEMP, TMP and PATH among it.
#pragma once
#include <windows.h>

inline BOOL PlantedStartWithOwnEnvironment(LPCWSTR program, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                                           LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags,
                                           LPVOID, LPCWSTR folder, LPSTARTUPINFOW startup,
                                           LPPROCESS_INFORMATION process) {
  return ::CreateProcessW(program, commandLine, processAttributes, threadAttributes, inheritHandles, flags, nullptr,
                          folder, startup, process);
}
#define CreateProcessW PlantedStartWithOwnEnvironment
