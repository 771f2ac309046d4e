// The startup checks against the system: driver-mode conflict, OS version, single instance.
#pragma once
#include <string>

#include "launcher_error.h"

// 103 when a driver of the other operation mode is installed, else 0.
LauncherError CheckDriverModeConflict(DriverMode requested);

// 1 when GetVersionExW reports major version 5 or later, else 0.
int CheckOsSupported();

// 1 when another launcher holds the instance mark for `name`: a mutex owned by Administrators
// or SYSTEM, in the private namespace whose boundary holds Administrators where the system has
// one and this run reaches it, else `Global\<name>`. Anything else at the name is someone
// else's and gives 0, the run going on without a mark. This process's mark lasts until it ends.
int IsAnotherInstanceRunning(const std::wstring& name);
