// The install flow over a table of platform steps.
#pragma once
#include <string>

#include "launcher_error.h"

// The platform side of the install flow: plain functions, the real ones in
// install_flow_win32.cpp, fakes in the tests.
struct InstallFlowSteps {
  // Reads what the children's environment is built from; false when it cannot be had.
  bool (*prepareChildEnvironment)();
  // Forms WorkFolder (ends with a backslash) and makes it ready; false when it cannot be used.
  bool (*prepareWorkFolder)(std::wstring& workFolder);
  // The 21 folders and 77 files; false as soon as a folder cannot be created or a file cannot be
  // written whole.
  bool (*writeInstallPayload)(const std::wstring& workFolder);
  // The path that reaches the held work folder now, derived from its handle and confirmed to
  // lead to that same folder (ends with a backslash); false when none can be confirmed.
  // Every program path is formed from it, never from the path the folder was made under.
  bool (*confirmWorkFolder)(const std::wstring& workFolder, std::wstring& confirmedFolder);
  // Makes the run's temporary folder in the held work folder and the children's environment
  // naming it below `confirmedFolder`; false when either cannot be had.
  bool (*makeRunTempFolder)(const std::wstring& workFolder, const std::wstring& confirmedFolder);
  // WorkFolder + "setup.exe" in a MAX_PATH buffer; false when it does not fit.
  bool (*buildSetupProgramPath)(const std::wstring& workFolder, std::wstring& setupProgramPath);
  bool (*pathExists)(const std::wstring& path);
  // PORTS.dat; false when it could not be written whole.
  bool (*writePortsFile)(const std::wstring& workFolder);
  // kSetupRunFailed when the program could not be started or crashed without reporting a code.
  int (*runSetupAndWait)(const std::wstring& program, const std::wstring& arguments);
  void (*writeDriverModeMarkers)(const std::wstring& args);
  void (*deleteFolderTree)(const std::wstring& folder);
  // True once an allocation failed in this run (and was served from a reserve).
  bool (*memoryRanShort)();
};

// Returns 0 or 1001. The setup's own outcome comes back through the control window. A
// children's environment that cannot be read: nothing is made or started. A payload, run
// temporary folder or PORTS.dat that could not be written whole, a work folder whose path
// cannot be confirmed, or memory that ran short before the setup starts: the folder is deleted
// again and nothing is started.
LauncherError RunInstallFlow(const std::wstring& args, const std::wstring& setupOptions,
                             const std::wstring& windowHandshake, const InstallFlowSteps& steps);
