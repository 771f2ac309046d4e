// The files beside a stand-in program or library, as it found them when it ran: for the fault
// lane, which checks that nothing ran from a payload that was not written whole.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "fnv1a64.h"
#include "standin_win32.h"

namespace standin {

// Appends one line "file=<name>|<size>|<FNV-1a 64 hex>" (or "|unreadable") for each file of
// `folder` (not below it) to the log at `logPath`.
inline void AppendFolderFiles(const std::wstring& logPath, const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::wstring path = folder + L"\\" + data.cFileName;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string line = "file=" + Utf8(data.cFileName) + "|";
    if (file == INVALID_HANDLE_VALUE) {
      line += "unreadable";
    } else {
      std::uint64_t hash = kFnv1a64Offset;
      unsigned long long size = 0;
      std::vector<char> buffer(1 << 16);
      DWORD got = 0;
      while (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0) {
        hash = Fnv1a64(buffer.data(), got, hash);
        size += got;
      }
      CloseHandle(file);
      line += std::to_string(size) + "|" + Fnv1a64Hex(hash);
    }
    AppendUtf8Line(logPath, line);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

}  // namespace standin
