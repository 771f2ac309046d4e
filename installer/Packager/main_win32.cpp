// The launcher's entry point: wires the real platform calls into the phases.
#include <windows.h>
#include <commctrl.h>

#include "support/account_win32.h"
#include "cleanup/cleanup_flow_win32.h"
#include "window/control_window_win32.h"
#include "window/error_box_win32.h"
#include "install/install_flow_win32.h"
#include "launcher_phases.h"
#include "support/phase_timing_win32.h"
#include "support/runtime_failures_win32.h"
#include "payload/resource_extraction_win32.h"
#include "resource_ids.h"
#include "startup/startup_checks_win32.h"
#include "support/system_library_win32.h"
#include "support/system_lookup_win32.h"

namespace {

// Keeps every DLL this process loads from coming out of its own folder or the current folder
// (a download folder may hold planted DLLs). Both calls are looked up at run time: Windows 2000
// has neither.
void RestrictDllSearchToSystemFolder() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  using SetDllDirectoryFn = BOOL(WINAPI*)(LPCWSTR);
  const auto setDefaultDllDirectories =
      FindSystemFunction<SetDefaultDllDirectoriesFn>(kKernel32, "SetDefaultDllDirectories");
  if (setDefaultDllDirectories != nullptr) {
    setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  const auto setDllDirectory = FindSystemFunction<SetDllDirectoryFn>(kKernel32, "SetDllDirectoryW");
  if (setDllDirectory != nullptr) {
    setDllDirectory(L"");
  }
}

// comctl32 is no KnownDLL: imported, or named as a side-by-side dependency in the manifest, it
// would be resolved before wWinMain runs, from the launcher's folder or a "<launcher>.exe.local"
// folder there. So it is loaded only here, once the search is restricted, by its full path in
// the system folder. The call's result was never tested; a failed load skips it.
void InitControls() {
  using InitCommonControlsExFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  const HMODULE comctl32 = LoadSystemFolderLibrary(L"comctl32.dll");
  if (comctl32 == nullptr) return;
  const auto initCommonControlsEx = reinterpret_cast<InitCommonControlsExFn>(
      reinterpret_cast<void*>(GetProcAddress(comctl32, "InitCommonControlsEx")));
  if (initCommonControlsEx == nullptr) return;
  INITCOMMONCONTROLSEX controls = {};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES;
  initCommonControlsEx(&controls);
}

void ResetControlExitCode() {
  ControlExitCode = 0;
  ControlExitCodeReported = false;
}

std::uint16_t UserLanguage() { return static_cast<std::uint16_t>(GetUserDefaultLangID()); }

bool CreateControlWindowStep() {
  LoadControlWindowTexts(AppInstance);
  RegisterControlWindowClass(AppInstance);
  return CreateControlWindow(AppInstance) == 1;
}

std::int32_t ControlWindowHandleBits() {
  return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(ControlWindow));
}

int IsAnotherInstanceRunningStep() { return IsAnotherInstanceRunning(LoadResourceString(GetModuleHandleW(nullptr), kInstanceNameStringId)); }

LauncherError RunInstallFlowStep(const std::wstring& args, const LauncherState& state) {
  return RunInstallFlow(args, state.SetupOptions, state.WindowHandshake, kRealInstallFlowSteps);
}

LauncherError RunCleanupFlowStep() { return RunCleanupSteps(kRealCleanupFlowSteps); }

void DestroyControlWindow() { DestroyWindow(ControlWindow); }

const LauncherSteps kRealLauncherSteps = {
    InitControls,
    ResetControlExitCode,
    UserLanguage,
    CheckDriverModeConflict,
    CheckOsSupported,
    CreateControlWindowStep,
    ControlWindowHandleBits,
    IsAnotherInstanceRunningStep,
    IsUserAdministrator,
    RunInstallFlowStep,
    RunCleanupFlowStep,
    DiscardEndMessages,
    ShowErrorBox,
    DestroyControlWindow,
    EndMessageLoopAfterQueued,
    RunControlMessageLoop,
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int) {
  InstallRuntimeFailureHandlers();
  StartPhaseTiming();
  RestrictDllSearchToSystemFolder();
  AppInstance = instance;
  static LauncherState state;
  const int exitCode = RunLauncher(arguments ? arguments : L"", kRealLauncherSteps, state);
  MarkPhase("loop");
  WritePhaseTimes();
  return exitCode;
}
