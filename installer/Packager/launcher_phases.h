#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "launcher_error.h"

// Process-wide items set during start-up and read by the flows.
struct LauncherState {
  std::wstring SetupOptions;
  std::wstring WindowHandshake;
  DriverMode driverMode = DriverMode::UserMode;
};

// The platform side of the main routine. The Win32 entry point fills it with the real calls;
// tests fill it with fakes to drive every phase rule.
struct LauncherSteps {
  std::function<void()> initCommonControls;
  std::function<void()> resetControlExitCode;
  std::function<std::uint16_t()> userLanguage;
  std::function<LauncherError(DriverMode)> checkDriverModeConflict;
  std::function<int()> checkOsSupported;
  // Loads title and class name, registers the class and creates the hidden window; false when
  // the window does not exist (the run then ends with 1001).
  std::function<bool()> createControlWindow;
  std::function<std::int32_t()> controlWindowHandleBits;
  std::function<int()> isAnotherInstanceRunning;
  std::function<int()> isUserAdministrator;
  std::function<LauncherError(const std::wstring& args, const LauncherState&)> runInstallFlow;
  std::function<LauncherError()> runCleanupFlow;
  std::function<void(LauncherError)> showErrorBox;
  std::function<void()> destroyControlWindow;
  // Runs the thread's message loop until the quit and returns ControlExitCode.
  std::function<std::int32_t()> runMessageLoop;
};

// Phases 2 to 11 of the main routine; returns the exit code. `state` receives the process-wide
// items.
std::int32_t RunLauncher(const std::wstring& args, const LauncherSteps& steps, LauncherState& state);
