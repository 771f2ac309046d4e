// Result codes, install modes, driver modes and port codes shared by every part of the launcher.
#pragma once
#include <cstdint>

// Result of a run and the process exit code. There is no 105.
using LauncherError = std::int32_t;

namespace launcher_error {
constexpr LauncherError Success = 0;
constexpr LauncherError AlreadyRunning = 101;
constexpr LauncherError OsNotSupported = 102;
constexpr LauncherError DriverModeConflict = 103;
constexpr LauncherError NotAdministrator = 104;
constexpr LauncherError PortConflict = 106;
constexpr LauncherError DisplayPortWithoutPrinter = 107;
constexpr LauncherError InstallFailed = 1001;
}  // namespace launcher_error

enum class InstallMode : int { Interactive = 0, SilentInstall = 1, SilentUninstall = 2, Cleanup = 3 };

enum class DriverMode : int { UserMode = 0, KernelMode = 1 };

// 0 none, 1..32 COM1..COM32, 33..40 LPT1..LPT8.
using PortCode = std::int32_t;
