#include "payload/work_folder_win32.h"

#include <windows.h>

#include "payload/payload_table.h"
#include "payload/resource_extraction_win32.h"

namespace {

std::wstring WithTrailingBackslash(std::wstring path) {
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path;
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

bool PrepareWorkFolder(std::wstring& workFolder) {
  workFolder = FormWorkFolderPath();
  CreateDirectoryW(workFolder.c_str(), nullptr);
  return true;
}
