// The install flow: work folder, payload, PORTS.dat, setup, markers, deletion.
#include "install/install_flow.h"

#include "setup/setup_command_line.h"
#include "setup/setup_run_outcome.h"

LauncherError RunInstallFlow(const std::wstring& args, const std::wstring& setupOptions,
                             const std::wstring& windowHandshake, const InstallFlowSteps& steps) {
  // A run that has already lost an allocation makes nothing it might not be able to remove.
  if (steps.memoryRanShort()) return launcher_error::InstallFailed;
  // Read once, before anything is made: the setup is never started with the user's environment.
  if (!steps.prepareChildEnvironment()) return launcher_error::InstallFailed;
  std::wstring workFolder;
  if (!steps.prepareWorkFolder(workFolder)) return launcher_error::InstallFailed;
  // A partial payload is never run: the setup would install from missing or cut files. What was
  // written goes again, so a full disk is left as it was found.
  if (!steps.writeInstallPayload(workFolder)) {
    steps.deleteFolderTree(workFolder);
    return launcher_error::InstallFailed;
  }

  // The setup runs from the folder the payload went into, or not at all.
  std::wstring confirmedFolder;
  if (!steps.confirmWorkFolder(workFolder, confirmedFolder)) {
    steps.deleteFolderTree(workFolder);
    return launcher_error::InstallFailed;
  }

  // A missing setup program ends the flow here and leaves the folder for inspection.
  std::wstring setupProgramPath;
  if (!steps.buildSetupProgramPath(confirmedFolder, setupProgramPath) ||
      !steps.pathExists(setupProgramPath)) {
    return launcher_error::InstallFailed;
  }

  // Without PORTS.dat the setup would lose the machine's port settings on an upgrade.
  if (!steps.writePortsFile(workFolder)) {
    steps.deleteFolderTree(workFolder);
    return launcher_error::InstallFailed;
  }

  const std::wstring commandLine = BuildSetupCommandLine(args, setupOptions, windowHandshake);
  // The setup's own temporary folder, and the block naming it, come last before the start: what
  // the block holds varies with the user's variables, and nothing before depends on it.
  if (!steps.makeRunTempFolder(workFolder, confirmedFolder)) {
    steps.deleteFolderTree(workFolder);
    return launcher_error::InstallFailed;
  }
  // A run that has already lost an allocation starts nothing it might not be able to see to the
  // end; removing the folder is what the reserve was kept for.
  if (steps.memoryRanShort()) {
    steps.deleteFolderTree(workFolder);
    return launcher_error::InstallFailed;
  }

  LauncherError result = launcher_error::Success;
  if (steps.runSetupAndWait(setupProgramPath, commandLine) == kSetupRunFailed) result = launcher_error::InstallFailed;

  steps.writeDriverModeMarkers(args);
  steps.deleteFolderTree(workFolder);
  return result;
}
