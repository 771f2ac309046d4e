// Writing the payload's folders and files into the work folder, and the setup.exe path.
#include "payload/install_payload_win32.h"

#include <windows.h>

#include <cstddef>

#include "folders/nt_files_win32.h"
#include "payload/fixed_path.h"
#include "payload/payload_table.h"
#include "payload/resource_extraction_win32.h"
#include "work_folder/work_folder_win32.h"
#include "resource_ids.h"
#include "scoped_handles_win32.h"

namespace {

// The work folder already ends with a backslash, so a relative folder is appended directly.
std::wstring FolderPath(const std::wstring& workFolder, const PayloadFolder& folder) {
  return workFolder + folder.relativePath;
}

// The payload's folders, open while the files are written into them: row 0 is the held work
// folder itself, every other row a folder created below its parent's handle.
struct OpenPayloadFolders {
  HANDLE workFolder = nullptr;
  ScopedKernelHandle below[kPayloadFolderCount];

  HANDLE At(std::size_t row) const { return row == 0 ? workFolder : below[row].get(); }
};

DWORD CreatePayloadFolders(OpenPayloadFolders& folders) {
  for (std::size_t row = 1; row < kPayloadFolderCount; ++row) {
    const std::size_t parent = PayloadFolderParentRow(row);
    // Shared for reading and writing only: no one renames it while the files go in.
    const DWORD error = OpenRelative(folders.At(parent), PayloadFolderName(row), FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, kNtFileCreate, true, nullptr,
                                     *folders.below[row].receive());
    if (error != ERROR_SUCCESS) return error;
  }
  return ERROR_SUCCESS;
}

}  // namespace

DWORD WriteInstallPayload(const std::wstring& workFolder) {
  OpenPayloadFolders folders;
  folders.workFolder = HeldWorkFolder(workFolder);
  if (folders.workFolder == nullptr) return ERROR_INVALID_HANDLE;
  const DWORD folderError = CreatePayloadFolders(folders);
  if (folderError != ERROR_SUCCESS) return folderError;
  for (const PayloadEntry& entry : InstallPayload) {
    // Without its name the file would have no place of its own in the folder.
    const std::wstring name = LoadResourceString(GetModuleHandleW(nullptr), entry.nameStringId);
    if (name.empty()) return ERROR_RESOURCE_NAME_NOT_FOUND;
    const PayloadFolder* folder = FindPayloadFolder(entry.folderNumber);
    if (folder == nullptr) return ERROR_PATH_NOT_FOUND;
    const std::size_t row = static_cast<std::size_t>(folder - PayloadFolderTree);
    const DWORD error = ExtractResourceToFile(GetModuleHandleW(nullptr), entry.resourceId, folders.At(row),
                                              FolderPath(workFolder, *folder), name);
    if (error != ERROR_SUCCESS) return error;
    // The program the flow starts stays as written until it has run.
    if (row == 0 && entry.nameStringId == kSetupProgramStringId && !HoldWrittenFile(workFolder, name)) {
      return ERROR_SHARING_VIOLATION;
    }
  }
  return ERROR_SUCCESS;
}

bool BuildSetupProgramPath(const std::wstring& workFolder, std::wstring& setupProgramPath) {
  FixedPath<kMaxPath> path;
  if (!path.Assign(workFolder.c_str()) ||
      !path.Append(LoadResourceString(GetModuleHandleW(nullptr), kSetupProgramStringId).c_str())) {
    return false;
  }
  setupProgramPath = path.c_str();
  return true;
}

bool PathExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
