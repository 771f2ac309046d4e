#include "payload/work_folder_win32.h"

#include <sddl.h>

#include <vector>

#include "cleanup/folder_services_win32.h"
#include "payload/payload_table.h"
#include "payload/resource_extraction_win32.h"
#include "payload/work_folder_security.h"
#include "scoped_handles_win32.h"
#include "startup_checks_win32.h"

namespace {

std::wstring WithTrailingBackslash(std::wstring path) {
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path;
}

std::wstring CurrentUserSid() {
  ScopedKernelHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) return std::wstring();
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return std::wstring();
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return std::wstring();
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    return std::wstring();
  }
  std::wstring sid = text;
  LocalFree(text);
  return sid;
}

// Removes what stands at `path`: a link as a link, never what it points to.
void RemoveWhateverIsAt(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    DeleteFolderTree(path);
    return;
  }
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path.c_str());
}

}  // namespace

std::wstring GetWorkBaseFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  if (length > 0 && length <= MAX_PATH) return WithTrailingBackslash(buffer);
  // No usable temp folder: fall back to the Windows folder's Temp.
  const UINT windowsLength = GetWindowsDirectoryW(buffer, MAX_PATH + 1);
  if (windowsLength == 0 || windowsLength > MAX_PATH) return std::wstring();
  return WithTrailingBackslash(buffer) + L"Temp\\";
}

std::wstring FormWorkFolderPath() {
  return GetWorkBaseFolder() + LoadResourceString(kProductCodeStringId) + L"\\";
}

PSECURITY_DESCRIPTOR BuildWorkFolderSecurityDescriptor() {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          WorkFolderSecurityDescriptorText(CurrentUserSid()).c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return nullptr;
  }
  return descriptor;
}

bool PrepareWorkFolder(std::wstring& workFolder) {
  const std::wstring base = GetWorkBaseFolder();
  if (base.empty()) return false;  // never fall back to a folder relative to the current one
  workFolder = base + LoadResourceString(kProductCodeStringId) + L"\\";
  // The folder has a fixed name in a folder the user can write to: never trust what is there.
  const std::wstring folder = workFolder.substr(0, workFolder.size() - 1);
  RemoveWhateverIsAt(folder);

  SECURITY_ATTRIBUTES attributes = {};
  attributes.nLength = sizeof attributes;
  PSECURITY_DESCRIPTOR descriptor = IsUserAdministrator() ? BuildWorkFolderSecurityDescriptor() : nullptr;
  attributes.lpSecurityDescriptor = descriptor;
  // Fails when something took the place again after the removal: then the folder is not ours.
  const bool created = CreateDirectoryW(folder.c_str(), descriptor ? &attributes : nullptr) != FALSE;
  if (descriptor) LocalFree(descriptor);
  return created;
}
