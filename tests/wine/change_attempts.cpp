// Attempts to change a held file from another process.
#include "change_attempts.h"

#include "launcher_process.h"

// Tries each change in turn on whatever the earlier ones left: with nothing holding the file, the
// delete, move and rename all succeed, and the open then fails because the path is empty.
std::string ChangesToHeldFile(const std::wstring& path, const std::wstring& replacement, const std::string& written) {
  std::string changes;
  const auto note = [&changes](bool succeeded, const char* what) {
    if (succeeded) changes += std::string(changes.empty() ? "" : ", ") + what;
  };
  note(DeleteFileW(path.c_str()) != FALSE, "deleted");
  note(MoveFileExW(replacement.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE, "replaced");
  note(MoveFileExW(path.c_str(), (path + L".old").c_str(), 0) != FALSE, "renamed");
  // Sharing everything leaves any sharing refusal to the holder's handle; OPEN_EXISTING neither
  // recreates nor truncates the file.
  const HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  note(writer != INVALID_HANDLE_VALUE, "opened for writing");
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  // Compares contents, so it catches a swap however it happened.
  note(ReadFileBytes(path) != written, "not as written");
  return changes;
}
