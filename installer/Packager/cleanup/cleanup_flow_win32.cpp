// The cleanup flow's real steps, and the loading of the cleanup library.
#include "cleanup/cleanup_flow_win32.h"

#include <vector>

#include "environment/child_environment_win32.h"
#include "folders/folder_services_win32.h"
#include "payload/install_payload_win32.h"
#include "work_folder/normal_form_path.h"
#include "payload/resource_extraction_win32.h"
#include "work_folder/work_folder_win32.h"
#include "support/runtime_failures_win32.h"
#include "setup/run_setup_win32.h"

namespace {

const LibraryCalls kRealLibraryCalls = {LoadLibraryExW};
const LibraryCalls* libraryCalls = &kRealLibraryCalls;

// Written relative to the held work folder's handle, never through its path, and held as
// written until the library has loaded and the setup has run: every file of this payload is
// loaded or started.
bool ExtractToWorkFolder(std::uint16_t resourceId, const std::wstring& fileName, const std::wstring& workFolder) {
  const HANDLE folder = HeldWorkFolder(workFolder);
  return folder != nullptr &&
         ExtractResourceToFile(GetModuleHandleW(nullptr), resourceId, folder, workFolder, fileName) == ERROR_SUCCESS &&
         HoldWrittenFile(workFolder, fileName);
}

// Where the system lacks LOAD_LIBRARY_SEARCH_* (before Windows 8, or 7 without its update),
// LOAD_WITH_ALTERED_SEARCH_PATH looks for the library's dependencies in its own folder, the
// system folders, then the current folder and PATH. For the load, the current folder is the
// library's own and PATH holds only the system folders, so dependencies come from nowhere
// else; both are put back afterwards.
HMODULE LoadWithAlteredSearchPath(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos) return nullptr;
  const std::wstring libraryFolder = path.substr(0, slash + 1);
  wchar_t system[MAX_PATH + 1] = {};
  wchar_t windows[MAX_PATH + 1] = {};
  const UINT systemLength = GetSystemDirectoryW(system, MAX_PATH + 1);
  const UINT windowsLength = GetWindowsDirectoryW(windows, MAX_PATH + 1);
  if (systemLength == 0 || systemLength > MAX_PATH || windowsLength == 0 || windowsLength > MAX_PATH) return nullptr;

  std::vector<wchar_t> oldFolder(GetCurrentDirectoryW(0, nullptr) + 1);
  const DWORD oldFolderLength = GetCurrentDirectoryW(static_cast<DWORD>(oldFolder.size()), oldFolder.data());
  std::vector<wchar_t> oldPath(GetEnvironmentVariableW(L"PATH", nullptr, 0) + 1);
  const bool hadPath = GetEnvironmentVariableW(L"PATH", oldPath.data(), static_cast<DWORD>(oldPath.size())) != 0;

  HMODULE library = nullptr;
  const std::wstring systemPath = std::wstring(system) + L";" + windows;
  if (oldFolderLength != 0 && oldFolderLength < oldFolder.size() && SetCurrentDirectoryW(libraryFolder.c_str()) &&
      SetEnvironmentVariableW(L"PATH", systemPath.c_str())) {
    library = libraryCalls->loadLibraryEx(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  const DWORD loadError = GetLastError();
  SetEnvironmentVariableW(L"PATH", hadPath ? oldPath.data() : nullptr);
  if (oldFolderLength != 0 && oldFolderLength < oldFolder.size()) SetCurrentDirectoryW(oldFolder.data());
  SetLastError(loadError);
  return library;
}

std::wstring LoadOwnString(std::uint16_t stringId) { return LoadResourceString(GetModuleHandleW(nullptr), stringId); }

CleanupLibraryHandle LoadLibraryStep(const std::wstring& path) { return LoadCleanupLibrary(path); }

CleanupEntry FindEntry(CleanupLibraryHandle library, const char* name) {
  return reinterpret_cast<CleanupEntry>(
      reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name)));
}

void FreeLibraryStep(CleanupLibraryHandle library) { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace

const LibraryCalls* SetLibraryCallsForTesting(const LibraryCalls* calls) {
  const LibraryCalls* before = libraryCalls;
  libraryCalls = calls != nullptr ? calls : &kRealLibraryCalls;
  return before;
}

HMODULE LoadCleanupLibrary(const std::wstring& path) {
  // Checked again right before the load, without asking the system anything more: memory that
  // ran short since, or a path not in its normal form (its folder was confirmed by
  // ConfirmWorkFolderPath), loads nothing.
  if (MemoryRanShort()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (!IsNormalFormPath(path)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  HMODULE library = libraryCalls->loadLibraryEx(path.c_str(), nullptr,
                                                LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
    library = LoadWithAlteredSearchPath(path);
  }
  return library;
}

const CleanupFlowSteps kRealCleanupFlowSteps = {
    PrepareChildEnvironment,
    PrepareWorkFolder,
    LoadOwnString,
    ExtractToWorkFolder,
    ConfirmWorkFolderPath,
    MakeRunTempFolder,
    IsWindows64Bit,
    PathExists,
    LoadLibraryStep,
    FindEntry,
    FreeLibraryStep,
    RunSetupAndWait,
    DeleteWorkFolder,
    GetProgramFilesFolder,
    GetCommonProgramsFolder,
    RemoveFolderIfEmpty,
    MemoryRanShort,
};
