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

// Writes the planned values under the kernel-mode driver's service key ("CustomerType" first,
// each value in its own open of the existing key; nothing is created). Win32 only.
void WriteDriverModeMarkers(const std::wstring& args);
