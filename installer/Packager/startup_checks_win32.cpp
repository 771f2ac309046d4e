// The startup checks against the system: driver-mode conflict, OS version, single instance.
#include "startup_checks_win32.h"

#include <windows.h>

#include "scoped_handles_win32.h"
#include "setup/driver_mode_markers.h"
#include "startup_rules.h"

LauncherError CheckDriverModeConflict(DriverMode requested) {
  InstalledDriverProbe probe;
  {
    ScopedRegistryKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKernelDriverServiceKey, 0, KEY_READ, key.receive()) == ERROR_SUCCESS) {
      // Any value of at most 4 bytes counts; a longer one answers ERROR_MORE_DATA and does not.
      BYTE data[4] = {};
      DWORD size = sizeof data;
      probe.kernelModeValueRead =
          RegQueryValueExW(key.get(), L"KM", nullptr, nullptr, data, &size) == ERROR_SUCCESS;
    }
  }
  {
    ScopedRegistryKey key;
    probe.userModeKeyExists =
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\VantrelPEService", 0,
                      KEY_READ, key.receive()) == ERROR_SUCCESS;
  }
  return DecideDriverModeConflict(probe, requested);
}

int CheckOsSupported() {
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExW(&version);
#pragma GCC diagnostic pop
  return version.dwMajorVersion >= 5 ? 1 : 0;
}

int IsAnotherInstanceRunning(const std::wstring& name) {
  // A named mutex held for the life of the process: the launcher's own window never counts,
  // and the mark goes only when the process ends. The handle is deliberately never closed.
  HANDLE mark = CreateMutexW(nullptr, FALSE, name.c_str());
  const DWORD error = GetLastError();
  if (mark == nullptr) return error == ERROR_ACCESS_DENIED ? 1 : 0;
  return error == ERROR_ALREADY_EXISTS ? 1 : 0;
}
