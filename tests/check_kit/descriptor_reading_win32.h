// A folder's owner and access list read back through the system's own calls, as text for the
// report and as the facts the launcher's rules judge.
#pragma once
#include <windows.h>

#include <string>

#include "work_folder/work_folder_security.h"

struct FolderDescriptor {
  bool opened = false;     // the folder could be opened for its descriptor
  bool read = false;       // and the descriptor read
  std::string sddl;        // owner and access list in SDDL, as found
  DescriptorFacts facts;   // the same, as the launcher reads it (kRealWorkFolderChecks)
  DWORD error = ERROR_SUCCESS;
};

// Opens the folder itself (no link followed) for READ_CONTROL only, sharing everything, so a
// running launcher's hold is not disturbed, and reads its descriptor.
FolderDescriptor ReadFolderDescriptor(const std::wstring& folder);
