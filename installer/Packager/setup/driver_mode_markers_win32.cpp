// Writing the driver-mode markers into the kernel-mode driver's existing service key.
#include "setup/driver_mode_markers_win32.h"

#include <windows.h>

#include "scoped_handles_win32.h"
#include "setup/driver_mode_markers.h"

namespace {

// Each value gets its own open of the existing key; the key is never created.
void SetServiceDword(const wchar_t* name, DWORD value) {
  ScopedRegistryKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKernelDriverServiceKey, 0, KEY_ALL_ACCESS, key.receive()) !=
      ERROR_SUCCESS) {
    return;
  }
  RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

}  // namespace

void WriteDriverModeMarkers(const std::wstring& args) {
  const DriverModeMarkerPlan plan = PlanDriverModeMarkers(args);
  if (!plan.writeMarkers) return;
  if (plan.writeCustomerType) SetServiceDword(L"CustomerType", static_cast<DWORD>(plan.customerType));
  SetServiceDword(L"KM", 1);
}
