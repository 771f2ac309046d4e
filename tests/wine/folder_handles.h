// Folders opened as the launcher holds its work folder, for the writers that create their
// files relative to a folder's handle.
#pragma once
#include <windows.h>

#include <string>

#include "ports/ports_file_win32.h"
#include "scoped_handles_win32.h"

// The folder at `path` opened for creating entries below it; invalid when it cannot be opened.
inline ScopedKernelHandle OpenFolderHandle(const std::wstring& path) {
  return ScopedKernelHandle(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// PORTS.dat written anew into `folder` (ending with a backslash), through the folder's handle
// as the install flow writes it; a missing folder gives the writer no handle.
inline bool WritePortsFileInto(const std::wstring& folder) {
  DeleteFileW((folder + L"PORTS.dat").c_str());
  const ScopedKernelHandle handle = OpenFolderHandle(folder);
  return WritePortsFile(handle.valid() ? handle.get() : nullptr, folder);
}
