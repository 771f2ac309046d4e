// The work folder: its base, making it new, holding it open, reaching it, deleting it.
#pragma once
#include <windows.h>

#include <string>

#include "folders/nt_files_win32.h"
#include "payload/work_folder_security.h"

// An existing folder the launcher may write below, ending with a backslash: the temp folder
// (for SYSTEM the admin-only one where the system has GetTempPath2W), or the Windows folder's
// Temp when that cannot be had.
std::wstring GetWorkBaseFolder();

// Forms WorkFolder and makes it new, created and opened in one step, and holds it open without
// delete sharing until DeleteWorkFolder, so no one can rename, replace or delete it while the
// payload is written and run. Whatever stood at its place first (a folder left by an earlier
// run, a planted folder, file or link) is moved aside in one rename to a unique sibling name
// and left there, never walked; a place that keeps being re-planted is given up after a few
// moves. Transient holds are retried for a few seconds. Elevated, the base must lie on a local
// volume that keeps access lists, and the folder gets the protected access list, read back
// through the hold, or is not made at all. False when it could not be made: nothing was
// written.
bool PrepareWorkFolder(std::wstring& workFolder);

// The held work folder's handle when `workFolder` is the path PrepareWorkFolder gave, else
// null. Everything written into the folder is created relative to it: the path the folder was
// made under is the user's to bend (a link in TMP re-pointed) and is never resolved again.
HANDLE HeldWorkFolder(const std::wstring& workFolder);

// The path that reaches the held folder now (ending with a backslash), for what needs a path:
// starting a program, loading a library, the existence test. Derived from the handle
// (GetFinalPathNameByHandleW, where the system has it: a path without links, whose folders the
// file system keeps from being renamed while the folder is open) or, without that call, from
// the base path after checking that no folder along it is a link; then opened again and
// accepted only when it is the held folder (same volume, same file id). False otherwise.
bool ConfirmWorkFolderPath(const std::wstring& workFolder, std::wstring& confirmedFolder);

// Deletes the work folder this process made and holds (`workFolder` as PrepareWorkFolder gave
// it) through handles, with retries, and releases the hold. A folder this process did not
// make is never touched. What could not be removed stays.
void DeleteWorkFolder(const std::wstring& workFolder);

// The security descriptor for the work folder (LocalFree it), or nullptr when it cannot be
// built. Exposed for tests.
PSECURITY_DESCRIPTOR BuildWorkFolderSecurityDescriptor();

// The checks of an elevated run's work folder against the system, so a test can give either
// answer where the platform gives only one.
struct WorkFolderChecks {
  // The descriptor read back through the held folder's handle; false when it cannot be read.
  bool (*readDescriptor)(HANDLE folder, DescriptorFacts& facts);
  // False where the platform keeps no descriptors for files (see work_folder_security.h).
  bool (*descriptorsKept)();
  DWORD (*queryVolumeTraits)(HANDLE entry, VolumeTraits& traits);
};
extern const WorkFolderChecks kRealWorkFolderChecks;
// Makes the work folder use `checks` (null: the real ones again); returns those in use before.
const WorkFolderChecks* SetWorkFolderChecksForTesting(const WorkFolderChecks* checks);
