// A second program of the user that keeps renaming a folder away and back, as an attacker
// would to put a folder of its own under the name. Usage:
//   folder_renamer <folder> <stop file> <report file>
// Runs until the stop file exists, then writes "key=value" lines: tries, refused (the folder
// was there and the rename failed), absent (nothing to rename), moved (a rename succeeded),
// moved_with_content (it moved a folder that held something).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool HoldsSomething(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do {
    if (wcscmp(data.cFileName, L".") != 0 && wcscmp(data.cFileName, L"..") != 0) found = true;
  } while (!found && FindNextFileW(find, &data));
  FindClose(find);
  return found;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  const std::wstring folder = argv[1];
  const std::wstring away = folder + L".away";
  unsigned long tries = 0, refused = 0, absent = 0, moved = 0, movedWithContent = 0;
  while (!Exists(argv[2])) {
    ++tries;
    if (MoveFileExW(folder.c_str(), away.c_str(), 0)) {
      ++moved;
      if (HoldsSomething(away)) ++movedWithContent;
      MoveFileExW(away.c_str(), folder.c_str(), 0);
    } else {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        ++absent;
      } else {
        ++refused;
      }
    }
    Sleep(1);
  }
  FILE* report = _wfopen(argv[3], L"w");
  if (report == nullptr) return 3;
  std::fprintf(report, "tries=%lu\nrefused=%lu\nabsent=%lu\nmoved=%lu\nmoved_with_content=%lu\n", tries, refused,
               absent, moved, movedWithContent);
  std::fclose(report);
  return 0;
}
