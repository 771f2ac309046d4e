#include "cleanup/cleanup_flow_win32.h"

#include "cleanup/folder_services_win32.h"
#include "payload/install_payload_win32.h"
#include "payload/resource_extraction_win32.h"
#include "payload/work_folder_win32.h"
#include "setup/run_setup_win32.h"

HMODULE LoadCleanupLibraryWith(const std::wstring& path,
                               const std::function<HMODULE(const wchar_t* path, DWORD flags)>& loadLibraryEx) {
  HMODULE library = loadLibraryEx(path.c_str(), LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
    library = loadLibraryEx(path.c_str(), LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  return library;
}

HMODULE LoadCleanupLibrary(const std::wstring& path) {
  return LoadCleanupLibraryWith(path, [](const wchar_t* libraryPath, DWORD flags) {
    return LoadLibraryExW(libraryPath, nullptr, flags);
  });
}

CleanupFlowSteps RealCleanupFlowSteps(HWND controlWindow) {
  CleanupFlowSteps steps;
  steps.prepareWorkFolder = PrepareWorkFolder;
  steps.loadString = LoadResourceString;
  steps.extractResourceToFile = [](std::uint16_t resourceId, const std::wstring& fileName,
                                   const std::wstring& workFolder) {
    return ExtractResourceToFile(resourceId, workFolder, fileName) == ERROR_SUCCESS;
  };
  steps.isWindows64Bit = IsWindows64Bit;
  steps.pathExists = PathExists;
  steps.loadLibrary = [](const std::wstring& path) -> CleanupLibraryHandle { return LoadCleanupLibrary(path); };
  steps.findEntry = [](CleanupLibraryHandle library, const char* name) -> std::function<int()> {
    const FARPROC found = GetProcAddress(static_cast<HMODULE>(library), name);
    if (found == nullptr) return {};
    // Taken as a function without arguments returning int: without arguments, a call through
    // either usual calling convention leaves the stack as it found it.
    const auto entry = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(found));
    return [entry] { return entry(); };
  };
  steps.freeLibrary = [](CleanupLibraryHandle library) { FreeLibrary(static_cast<HMODULE>(library)); };
  steps.runSetupAndWait = [controlWindow](const std::wstring& program, const std::wstring& arguments) {
    return RunSetupAndWait(program, arguments, arguments.size(), controlWindow);
  };
  steps.deleteFolderTree = DeleteWorkFolder;
  steps.programFilesFolder = GetProgramFilesFolder;
  steps.commonProgramsFolder = GetCommonProgramsFolder;
  steps.removeFolderIfEmpty = RemoveFolderIfEmpty;
  return steps;
}

LauncherError RunCleanupFlow(HWND controlWindow) { return RunCleanupSteps(RealCleanupFlowSteps(controlWindow)); }
