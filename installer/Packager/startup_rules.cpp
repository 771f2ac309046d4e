// Startup decisions without Win32: driver-mode conflict and port options.
#include "startup_rules.h"

// Decides driver-mode and port conflicts purely from the values passed in, with no system access
// or stored state.
LauncherError DecideDriverModeConflict(const InstalledDriverProbe& probe, DriverMode requested) {
  int installed = 0;
  if (probe.kernelModeValueRead) installed = 2;
  // Overrides the 2 set above when both are present, so only a KernelMode request then conflicts.
  if (probe.userModeKeyExists) installed = 1;
  if ((installed == 1 && requested == DriverMode::KernelMode) ||
      (installed == 2 && requested == DriverMode::UserMode)) {
    return launcher_error::DriverModeConflict;
  }
  return launcher_error::Success;
}

LauncherError CheckPortOptions(PortCode printerPortCode, PortCode displayPortCode,
                               LauncherError result) {
  // The non-zero test lets two unset ports through to `result`.
  if (printerPortCode == displayPortCode && printerPortCode != 0) return launcher_error::PortConflict;
  if (printerPortCode == 0 && displayPortCode != 0) return launcher_error::DisplayPortWithoutPrinter;
  return result;
}
