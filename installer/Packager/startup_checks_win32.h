// The startup checks against the system: driver-mode conflict, OS version, single instance.
#pragma once
#include <string>

#include "launcher_error.h"

// 103 when a driver of the other operation mode is installed, else 0.
LauncherError CheckDriverModeConflict(DriverMode requested);

// 1 when GetVersionExW reports major version 5 or later, else 0.
int CheckOsSupported();

// 1 when another launcher holds the instance mark named `name`. This process's mark lasts
// until it ends.
int IsAnotherInstanceRunning(const std::wstring& name);
