/*
 * Takes one install from work folder to deletion through a table of steps, handing the folder path
 * made first to the later ones and reducing the outcome to Success or InstallFailed.
 */
#include "install_flow.h"

#include "setup/setup_command_line.h"

LauncherError RunInstallFlow(const std::wstring& args, const std::wstring& setupOptions,
                             const std::wstring& windowHandshake, const InstallFlowSteps& steps) {
  std::wstring workFolder;
  if (!steps.prepareWorkFolder(workFolder)) return launcher_error::InstallFailed;
  steps.writeInstallPayload(workFolder);

  // A missing setup program ends the flow here and leaves the folder for inspection.
  std::wstring setupProgramPath;
  if (!steps.buildSetupProgramPath(workFolder, setupProgramPath) ||
      !steps.pathExists(setupProgramPath)) {
    return launcher_error::InstallFailed;
  }

  steps.writePortsFile(workFolder);

  LauncherError result = launcher_error::Success;
  const std::wstring commandLine = BuildSetupCommandLine(args, setupOptions, windowHandshake);
  // Only 2 becomes InstallFailed; a setup that ends with 5 still yields Success here.
  if (steps.runSetupAndWait(setupProgramPath, commandLine) == 2) result = launcher_error::InstallFailed;

  // Markers and deletion also follow a failed start.
  steps.writeDriverModeMarkers(args);
  steps.deleteFolderTree(workFolder);
  return result;
}
