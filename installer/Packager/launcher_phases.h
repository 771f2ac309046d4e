// The run's phases in order, over a table of platform steps.
#pragma once
#include <cstdint>
#include <string>

#include "launcher_error.h"

// Process-wide items set during start-up and read by the flows.
struct LauncherState {
  std::wstring SetupOptions;
  std::wstring WindowHandshake;
  DriverMode driverMode = DriverMode::UserMode;
};

// The platform side of a run: plain functions, the real ones from the Win32 entry point, fakes
// from the tests that drive every rule of the run.
struct LauncherSteps {
  void (*initCommonControls)();
  void (*resetControlExitCode)();
  std::uint16_t (*userLanguage)();
  LauncherError (*checkDriverModeConflict)(DriverMode);
  int (*checkOsSupported)();
  // Loads title and class name, registers the class and creates the hidden window; false when
  // the window does not exist (the run then ends with 1001).
  bool (*createControlWindow)();
  std::int32_t (*controlWindowHandleBits)();
  int (*isAnotherInstanceRunning)();
  int (*isUserAdministrator)();
  LauncherError (*runInstallFlow)(const std::wstring& args, const LauncherState&);
  LauncherError (*runCleanupFlow)();
  // After a failed flow: drops end messages the setup posted, which would otherwise close the
  // failure box the moment it opens.
  void (*discardEndMessages)();
  void (*showErrorBox)(LauncherError);
  void (*destroyControlWindow)();
  // After a successful flow: queues the end of the final loop behind whatever the setup posted,
  // so its last exit code is recorded first.
  void (*endMessageLoopAfterQueued)();
  // Runs the thread's message loop until the quit and returns ControlExitCode.
  std::int32_t (*runMessageLoop)();
};

// Everything from the checks to the end of the final message loop; returns the exit code.
// `state` receives the items the flows and the control window read for the rest of the process.
std::int32_t RunLauncher(const std::wstring& args, const LauncherSteps& steps, LauncherState& state);
