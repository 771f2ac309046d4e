#include "payload/install_payload_win32.h"

#include <windows.h>

#include "payload/fixed_path.h"
#include "payload/payload_table.h"
#include "payload/resource_extraction_win32.h"

namespace {

// The work folder already ends with a backslash, so a relative folder is appended directly.
std::wstring FolderPath(const std::wstring& workFolder, int folderNumber) {
  const PayloadFolder* folder = FindPayloadFolder(folderNumber);
  return folder ? workFolder + folder->relativePath : workFolder;
}

}  // namespace

void WriteInstallPayload(const std::wstring& workFolder) {
  for (const PayloadFolder& folder : PayloadFolderTree) {
    CreateDirectoryW((workFolder + folder.relativePath).c_str(), nullptr);
  }
  for (const PayloadEntry& entry : InstallPayload) {
    ExtractResourceToFile(entry.resourceId, FolderPath(workFolder, entry.folderNumber),
                          LoadResourceString(entry.nameStringId));
  }
}

bool BuildSetupProgramPath(const std::wstring& workFolder, std::wstring& setupProgramPath) {
  FixedPath<kMaxPath> path;
  if (!path.Assign(workFolder.c_str()) ||
      !path.Append(LoadResourceString(kSetupProgramStringId).c_str())) {
    return false;
  }
  setupProgramPath = path.c_str();
  return true;
}

bool PathExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
