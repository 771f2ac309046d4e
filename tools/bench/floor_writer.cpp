// The benchmark's floor: the least a program can do to put the install payload on disk under
// the temp folder and take it away again. It creates the work folder's tree, writes each of
// the 77 files from its own image with one write, write-through (as the launcher does), then
// deletes the files and folders. No checks, no setup run, nothing else, and only kernel32: the
// work folder's name comes as the one argument.
//
// When LAUNCHER_PHASE_TIMES names a file, a line "startup=<ms> write=<ms> delete=<ms>" is
// appended to it, in the launcher's format.
#include <windows.h>

#include <cstdio>
#include <string>

#include "payload/payload_table.h"
#include "support/elapsed_time_win32.h"

namespace {

void WriteTimes(double startup, double write, double remove) {
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetEnvironmentVariableW(L"LAUNCHER_PHASE_TIMES", path, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return;
  char line[128];
  const int size = std::snprintf(line, sizeof line, "startup=%.3f write=%.3f delete=%.3f total=%.3f\r\n", startup,
                                 write, remove, startup + write + remove);
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR folderName, int) {
  const double startup = MillisecondsSinceProcessCreation();
  LARGE_INTEGER begin, written, deleted;
  QueryPerformanceCounter(&begin);

  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  const std::wstring work = std::wstring(temp) + folderName + L"\\";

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
    DWORD done = 0;
    if (file == INVALID_HANDLE_VALUE || !WriteFile(file, bytes, size, &done, nullptr) || done != size) {
      ++failures;
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  QueryPerformanceCounter(&written);

  for (const std::wstring& path : paths) {
    if (!DeleteFileW(path.c_str())) ++failures;
  }
  for (std::size_t i = kPayloadFolderCount; i-- > 0;) {
    if (!RemoveDirectoryW((work + PayloadFolderTree[i].relativePath).c_str())) ++failures;
  }
  QueryPerformanceCounter(&deleted);
  WriteTimes(startup, MillisecondsBetween(begin, written), MillisecondsBetween(written, deleted));
  return failures;
}
