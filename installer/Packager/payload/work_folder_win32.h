#pragma once
#include <windows.h>

#include <string>

// An existing folder the launcher may write below, ending with a backslash: the user's temp
// folder, or the Windows folder's Temp when that cannot be had.
std::wstring GetWorkBaseFolder();

// Base folder + product code (string 123) + "\". Does not touch the disk.
std::wstring FormWorkFolderPath();

// Forms WorkFolder and makes it new: whatever stands at its place (a folder left by an earlier
// run, a file, or a link, removed as a link) goes first, then the folder is created, with the
// protected access list when the launcher runs as an administrator. False when the folder
// could not be made new.
bool PrepareWorkFolder(std::wstring& workFolder);

// The security descriptor for the work folder (LocalFree it), or nullptr when it cannot be
// built. Exposed for tests.
PSECURITY_DESCRIPTOR BuildWorkFolderSecurityDescriptor();
