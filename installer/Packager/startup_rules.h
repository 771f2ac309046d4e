// Startup decisions without Win32: driver-mode conflict and port options.
#pragma once
#include "launcher_error.h"

// What the two service keys showed.
struct InstalledDriverProbe {
  bool kernelModeValueRead = false;  // "KM" read into 4 bytes with ERROR_SUCCESS
  bool userModeKeyExists = false;    // the user-mode driver's service key opens
};

// 103 when the installed mode (user-mode key wins over "KM") is the other one; else 0.
LauncherError DecideDriverModeConflict(const InstalledDriverProbe& probe, DriverMode requested);

// 106 for the same non-zero port, 107 for a display port without a printer port, else `result`.
LauncherError CheckPortOptions(PortCode printerPortCode, PortCode displayPortCode,
                               LauncherError result);
