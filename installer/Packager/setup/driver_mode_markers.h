// The driver-mode markers: what gets written, and the kernel-mode driver's service key.
#pragma once
#include <cstdint>
#include <string>

// What the driver-mode markers step writes for an argument text, decided by a fresh scan.
struct DriverModeMarkerPlan {
  bool writeMarkers = false;       // "-KM" or "-km" present: "KM" = 1
  bool writeCustomerType = false;  // also "-mode": "CustomerType" = customerType
  std::int32_t customerType = 0;
};

DriverModeMarkerPlan PlanDriverModeMarkers(const std::wstring& args);

// The kernel-mode driver's service key under HKEY_LOCAL_MACHINE: the markers go there, and its
// presence is what the driver-mode conflict check looks for.
constexpr wchar_t kKernelDriverServiceKey[] = L"SYSTEM\\CurrentControlSet\\Services\\VtrCe";
