// The work folder: its base, making it new, holding it open, deleting it.
#pragma once
#include <windows.h>

#include <string>

// An existing folder the launcher may write below, ending with a backslash: the temp folder
// (for SYSTEM the admin-only one where the system has GetTempPath2W), or the Windows folder's
// Temp when that cannot be had.
std::wstring GetWorkBaseFolder();

// Forms WorkFolder and makes it new, created and opened in one step, and holds it open without
// delete sharing until DeleteWorkFolder, so no one can rename, replace or delete it while the
// payload is written and run. Whatever stood at its place first (a folder left by an earlier
// run, a planted folder, file or link) is moved aside in one rename to a unique sibling name
// and left there, never walked. Transient holds are retried for a few seconds. Elevated, the
// folder gets the protected access list or is not made at all. False when it could not be
// made: nothing was written.
bool PrepareWorkFolder(std::wstring& workFolder);

// Deletes the work folder this process made and holds (`workFolder` as PrepareWorkFolder gave
// it) through handles, with retries, and releases the hold. A folder this process did not
// make is never touched. What could not be removed stays.
void DeleteWorkFolder(const std::wstring& workFolder);

// The security descriptor for the work folder (LocalFree it), or nullptr when it cannot be
// built. Exposed for tests.
PSECURITY_DESCRIPTOR BuildWorkFolderSecurityDescriptor();
