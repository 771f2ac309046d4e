// The launcher's entry point: wires the real platform calls into the phases.
#include <windows.h>
#include <commctrl.h>

#include "cleanup/cleanup_flow_win32.h"
#include "control_window_win32.h"
#include "error_box_win32.h"
#include "install_flow_win32.h"
#include "launcher_phases.h"
#include "phase_timing_win32.h"
#include "runtime_failures_win32.h"
#include "payload/payload_table.h"
#include "payload/resource_extraction_win32.h"
#include "startup_checks_win32.h"

namespace {

// Keeps every DLL this process loads from coming out of its own folder or the current folder
// (a download folder may hold planted DLLs). Both calls are looked up at run time: Windows 2000
// has neither, and a static import would keep the launcher from loading there at all.
void RestrictDllSearchToSystemFolder() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  using SetDllDirectoryFn = BOOL(WINAPI*)(LPCWSTR);
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  auto setDefaultDllDirectories = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel32, "SetDefaultDllDirectories")));
  if (setDefaultDllDirectories != nullptr) {
    setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  auto setDllDirectory = reinterpret_cast<SetDllDirectoryFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel32, "SetDllDirectoryW")));
  if (setDllDirectory != nullptr) {
    setDllDirectory(L"");
  }
}

LauncherSteps RealLauncherSteps(HINSTANCE instance) {
  LauncherSteps steps;
  steps.initCommonControls = [] {
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);
  };
  steps.resetControlExitCode = [] {
    ControlExitCode = 0;
    ControlExitCodeReported = false;
  };
  steps.userLanguage = [] { return static_cast<std::uint16_t>(GetUserDefaultLangID()); };
  steps.checkDriverModeConflict = CheckDriverModeConflict;
  steps.checkOsSupported = CheckOsSupported;
  steps.createControlWindow = [instance] {
    LoadControlWindowTexts(instance);
    RegisterControlWindowClass(instance);
    return CreateControlWindow(instance) == 1;
  };
  steps.controlWindowHandleBits = [] {
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(ControlWindow));
  };
  steps.isAnotherInstanceRunning = [] {
    return IsAnotherInstanceRunning(LoadResourceString(kInstanceNameStringId));
  };
  steps.isUserAdministrator = IsUserAdministrator;
  steps.runInstallFlow = [](const std::wstring& args, const LauncherState& state) {
    return RunInstallFlow(args, state.SetupOptions, state.WindowHandshake,
                          RealInstallFlowSteps(ControlWindow));
  };
  steps.runCleanupFlow = [] { return RunCleanupFlow(ControlWindow); };
  steps.showErrorBox = ShowErrorBox;
  steps.destroyControlWindow = [] { DestroyWindow(ControlWindow); };
  steps.runMessageLoop = RunControlMessageLoop;
  return steps;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int) {
  InstallRuntimeFailureHandlers();
  StartPhaseTiming();
  RestrictDllSearchToSystemFolder();
  static LauncherState state;
  const int exitCode = RunLauncher(arguments ? arguments : L"", RealLauncherSteps(instance), state);
  MarkPhase("loop");
  WritePhaseTimes();
  return exitCode;
}
