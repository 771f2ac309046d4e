#include "startup_checks_win32.h"

#include <windows.h>

#include <vector>

#include "scoped_handles_win32.h"
#include "startup_rules.h"

LauncherError CheckDriverModeConflict(DriverMode requested) {
  InstalledDriverProbe probe;
  {
    ScopedRegistryKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\VtrCe", 0, KEY_READ,
                      key.receive()) == ERROR_SUCCESS) {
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

int IsUserAdministrator() {
  // The token the launcher runs with: the thread's when it impersonates, else the process's.
  ScopedKernelHandle token;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.receive()) &&
      !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) {
    return 0;
  }
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenGroups, nullptr, 0, &size);
  if (size == 0) return 0;
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token.get(), TokenGroups, buffer.data(), size, &size)) return 0;

  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                0, 0, 0, 0, &administrators)) {
    return 0;
  }
  // A filtered (unelevated) token lists the group for deny only; only an enabled group counts.
  int isAdministrator = 0;
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
  for (DWORD i = 0; i < groups->GroupCount; ++i) {
    const DWORD attributes = groups->Groups[i].Attributes;
    if (EqualSid(groups->Groups[i].Sid, administrators) && (attributes & SE_GROUP_ENABLED) &&
        !(attributes & SE_GROUP_USE_FOR_DENY_ONLY)) {
      isAdministrator = 1;
      break;
    }
  }
  FreeSid(administrators);
  return isAdministrator;
}
