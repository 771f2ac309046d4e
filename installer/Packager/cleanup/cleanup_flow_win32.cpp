// The cleanup flow's real steps, and the loading of the cleanup library.
#include "cleanup/cleanup_flow_win32.h"

#include "folders/folder_services_win32.h"
#include "payload/install_payload_win32.h"
#include "payload/resource_extraction_win32.h"
#include "payload/work_folder_win32.h"
#include "setup/run_setup_win32.h"

namespace {

const LibraryCalls kRealLibraryCalls = {LoadLibraryExW};
const LibraryCalls* libraryCalls = &kRealLibraryCalls;

bool ExtractToWorkFolder(std::uint16_t resourceId, const std::wstring& fileName, const std::wstring& workFolder) {
  return ExtractResourceToFile(GetModuleHandleW(nullptr), resourceId, workFolder, fileName) == ERROR_SUCCESS;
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
  HMODULE library = libraryCalls->loadLibraryEx(path.c_str(), nullptr,
                                                LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
    library = libraryCalls->loadLibraryEx(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  return library;
}

const CleanupFlowSteps kRealCleanupFlowSteps = {
    PrepareWorkFolder,
    LoadOwnString,
    ExtractToWorkFolder,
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
};
