// Writing the payload's folders and files into the work folder, and the setup.exe path.
#include "payload/install_payload_win32.h"

#include <windows.h>

#include "payload/fixed_path.h"
#include "payload/payload_table.h"
#include "resource_ids.h"
#include "payload/resource_extraction_win32.h"

namespace {

// The work folder already ends with a backslash, so a relative folder is appended directly.
std::wstring FolderPath(const std::wstring& workFolder, int folderNumber) {
  const PayloadFolder* folder = FindPayloadFolder(folderNumber);
  return folder ? workFolder + folder->relativePath : workFolder;
}

}  // namespace

DWORD WriteInstallPayload(const std::wstring& workFolder) {
  for (const PayloadFolder& folder : PayloadFolderTree) {
    // The work folder itself was made new before; every folder below it is created here.
    if (folder.relativePath[0] == L'\0') continue;
    if (!CreateDirectoryW((workFolder + folder.relativePath).c_str(), nullptr)) return GetLastError();
  }
  for (const PayloadEntry& entry : InstallPayload) {
    // Without its name the file would have no place of its own in the folder.
    const std::wstring name = LoadResourceString(GetModuleHandleW(nullptr), entry.nameStringId);
    if (name.empty()) return ERROR_RESOURCE_NAME_NOT_FOUND;
    const DWORD error = ExtractResourceToFile(GetModuleHandleW(nullptr), entry.resourceId, FolderPath(workFolder, entry.folderNumber), name);
    if (error != ERROR_SUCCESS) return error;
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
