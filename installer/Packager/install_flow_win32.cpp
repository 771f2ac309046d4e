/*
 * Fills the install flow's step table with the Win32 functions, adapting those whose signatures
 * differ, and returns it wrapped for timing.
 */
#include "install_flow_win32.h"

#include <utility>

#include "cleanup/folder_services_win32.h"
#include "payload/install_payload_win32.h"
#include "payload/work_folder_win32.h"
#include "phase_timing_win32.h"
#include "ports/ports_file_win32.h"
#include "setup/driver_mode_markers.h"
#include "setup/run_setup_win32.h"

InstallFlowSteps RealInstallFlowSteps(HWND controlWindow) {
  InstallFlowSteps steps;
  steps.prepareWorkFolder = PrepareWorkFolder;
  // Turns the Windows error code into the bool the table expects: 0 gives true.
  steps.writeInstallPayload = [](const std::wstring& workFolder) {
    return WriteInstallPayload(workFolder) == ERROR_SUCCESS;
  };
  steps.buildSetupProgramPath = BuildSetupProgramPath;
  steps.pathExists = PathExists;
  steps.writePortsFile = WritePortsFile;
  // The window handle is captured by value, so the step stays usable after this function returns.
  steps.runSetupAndWait = [controlWindow](const std::wstring& program, const std::wstring& arguments) {
    return RunSetupAndWait(program, arguments, arguments.size(), controlWindow);
  };
  steps.writeDriverModeMarkers = WriteDriverModeMarkers;
  steps.deleteFolderTree = DeleteWorkFolder;
  return TimedInstallFlowSteps(std::move(steps));
}
