// The table of platform calls the folder services and the tree removal make.
#pragma once
#include <windows.h>

#include <string>

#include "folders/base_folder_owner.h"
#include "folders/nt_files_win32.h"

// The platform calls the folder services and the tree removal make, so a test can record them,
// fake a failure or change the tree at a chosen step.
struct FolderServicesCalls {
  // Called with an entry's path right before a tree removal opens it; null in the real table.
  void (*beforeOpen)(const std::wstring& path);
  // The entry's own attributes and file id, from its handle; false with the Windows error as
  // the thread's last error.
  bool (*identifyHandle)(HANDLE entry, EntryIdentity& identity);
  // Marks the entry open at `entry` (named `path`) for deletion; a Windows error code.
  DWORD (*markForDeletion)(HANDLE entry, const std::wstring& path);
  // GetProcAddress on kernel32.
  FARPROC (*findKernel32Export)(const char* name);
  // The owner of the folder open at `folder` (with READ_CONTROL), read through its handle.
  BaseFolderOwner (*readOwner)(HANDLE folder);
  // False where the platform keeps no descriptors for files (see base_folder_owner.h).
  bool (*descriptorsKept)();
};

extern const FolderServicesCalls kRealFolderServicesCalls;
// The calls in use: the real ones unless a test swapped them.
const FolderServicesCalls& FolderServicesPlatform();
// Makes the services use `calls` (null: the real ones again); returns those in use before.
const FolderServicesCalls* SetFolderServicesCallsForTesting(const FolderServicesCalls* calls);
