#pragma once
#include <functional>
#include <string>

#include "launcher_error.h"

// The platform side of the install flow; the Win32 build fills it with the real steps.
struct InstallFlowSteps {
  // Forms WorkFolder (ends with a backslash) and makes it ready; false when it cannot be used.
  std::function<bool(std::wstring& workFolder)> prepareWorkFolder;
  // The 21 folders and 77 files; false as soon as a folder cannot be created or a file cannot be
  // written whole.
  std::function<bool(const std::wstring& workFolder)> writeInstallPayload;
  // WorkFolder + "setup.exe" in a MAX_PATH buffer; false when it does not fit.
  std::function<bool(const std::wstring& workFolder, std::wstring& setupProgramPath)> buildSetupProgramPath;
  std::function<bool(const std::wstring& path)> pathExists;
  // PORTS.dat; false when it could not be written whole.
  std::function<bool(const std::wstring& workFolder)> writePortsFile;
  // 2 when the program could not be started or crashed without reporting a code.
  std::function<int(const std::wstring& program, const std::wstring& arguments)> runSetupAndWait;
  std::function<void(const std::wstring& args)> writeDriverModeMarkers;
  std::function<void(const std::wstring& folder)> deleteFolderTree;
};

// Returns 0 or 1001. The setup's own outcome comes back through the control window. A payload
// or PORTS.dat that could not be written whole is deleted again and nothing is started.
LauncherError RunInstallFlow(const std::wstring& args, const std::wstring& setupOptions,
                             const std::wstring& windowHandshake, const InstallFlowSteps& steps);
