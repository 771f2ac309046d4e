// The run's phases in order: checks, failure boxes, which flow, the final message loop.
#include "launcher_phases.h"

#include "window/message_catalog.h"
#include "setup/launcher_options.h"
#include "startup/startup_rules.h"
#include "window/window_handshake.h"

std::int32_t RunLauncher(const std::wstring& args, const LauncherSteps& steps, LauncherState& state) {
  steps.initCommonControls();

  LauncherError result = launcher_error::Success;
  steps.resetControlExitCode();
  state.driverMode = DriverMode::UserMode;

  const std::uint16_t langId = steps.userLanguage();
  InitMessageCatalog(langId);

  const InstallMode mode = ParseInstallMode(args, langId, state.SetupOptions);
  const bool interactive = mode == InstallMode::Interactive;

  // The conflict box is shown in every mode, the silent ones included.
  if (HasKernelModeOption(args)) state.driverMode = DriverMode::KernelMode;
  if (steps.checkDriverModeConflict(state.driverMode) == launcher_error::DriverModeConflict) {
    steps.showErrorBox(launcher_error::DriverModeConflict);
    return launcher_error::DriverModeConflict;
  }

  if (steps.checkOsSupported() == 0) {
    if (interactive) steps.showErrorBox(launcher_error::OsNotSupported);
    return launcher_error::OsNotSupported;
  }

  // Without the control window the setup could not report back, so nothing runs; a deployment
  // tool must not read that as success.
  if (!steps.createControlWindow()) {
    if (interactive) steps.showErrorBox(launcher_error::InstallFailed);
    return launcher_error::InstallFailed;
  }
  state.WindowHandshake = BuildWindowHandshakeText(steps.controlWindowHandleBits());

  if (steps.isAnotherInstanceRunning() == 1) result = launcher_error::AlreadyRunning;
  if (result == launcher_error::Success && steps.isUserAdministrator() == 0) {
    result = launcher_error::NotAdministrator;
  }
  PortCode printerPort = 0;
  PortCode displayPort = 0;
  ParsePortOptions(args, mode, printerPort, displayPort);
  result = CheckPortOptions(printerPort, displayPort, result);
  if (result != launcher_error::Success) {
    if (interactive) steps.showErrorBox(result);
    return result;
  }

  result = mode == InstallMode::Cleanup ? steps.runCleanupFlow() : steps.runInstallFlow(args, state);

  if (result != launcher_error::Success) {
    steps.discardEndMessages();
    if (interactive) steps.showErrorBox(result);
    steps.destroyControlWindow();
    return result;
  }
  steps.endMessageLoopAfterQueued();
  return steps.runMessageLoop();
}
