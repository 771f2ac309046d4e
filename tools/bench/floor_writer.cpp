// The benchmark's floor: the least a program can do to put the install payload on disk under
// the temp folder and take it away again. It creates the work folder's tree, writes each of
// the 77 files from its own image with one write, write-through (as the launcher does), then
// deletes the files and folders. No checks, no setup run, nothing else.
#include <windows.h>

#include <string>

#include "payload/payload_table.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  wchar_t code[64] = {};
  LoadStringW(instance, kProductCodeStringId, code, 64);
  const std::wstring work = std::wstring(temp) + code + L"\\";

  int failures = 0;
  for (const PayloadFolder& folder : PayloadFolderTree) {
    if (!CreateDirectoryW((work + folder.relativePath).c_str(), nullptr)) ++failures;
  }
  std::wstring paths[kInstallPayloadCount];
  for (std::size_t i = 0; i < kInstallPayloadCount; ++i) {
    const PayloadEntry& entry = InstallPayload[i];
    const std::wstring folder = work + FindPayloadFolder(entry.folderNumber)->relativePath;
    paths[i] = folder + (folder.back() == L'\\' ? L"" : L"\\") + entry.fileName;
    HRSRC resource = FindResourceW(instance, MAKEINTRESOURCEW(entry.resourceId), MAKEINTRESOURCEW(10));
    const DWORD size = SizeofResource(instance, resource);
    const void* bytes = LockResource(LoadResource(instance, resource));
    HANDLE file = CreateFileW(paths[i].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE || !WriteFile(file, bytes, size, &written, nullptr) || written != size) {
      ++failures;
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }

  for (const std::wstring& path : paths) {
    if (!DeleteFileW(path.c_str())) ++failures;
  }
  for (std::size_t i = kPayloadFolderCount; i-- > 0;) {
    if (!RemoveDirectoryW((work + PayloadFolderTree[i].relativePath).c_str())) ++failures;
  }
  return failures;
}
