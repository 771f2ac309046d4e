// The work folder: its base, making it new, holding it open, reaching it, deleting it.
#pragma once
#include <windows.h>

#include <string>

#include "folders/nt_files_win32.h"
#include "work_folder/work_folder_security.h"

// The folder the work folder is made in, ending with a backslash: SystemTemp in the system's
// own Windows folder (GetSystemWindowsDirectoryW), which only administrators can write. No
// environment variable (TMP, TEMP) and no per-user Windows folder has a say. PrepareWorkFolder
// makes it where it is missing and refuses it unless it is the administrators' own.
std::wstring GetWorkBaseFolder();

// Forms WorkFolder and makes it new, created and opened in one step, and holds it open without
// delete sharing until DeleteWorkFolder, so no one can rename, replace or delete it while the
// payload is written and run. Whatever stood at its place first (a folder left by an earlier
// run, a planted folder, file or link) is moved aside in one rename to a unique sibling name
// and left there, never walked; a place that keeps being re-planted is given up after a few
// moves. Transient holds are retried for a few seconds. The base is opened without following a
// link at its name and must be a real folder only administrators can change (made so when
// missing, never removed). Elevated, the base must lie on a local volume that keeps access
// lists, and the folder gets the protected access list, read back through the hold, or is not
// made at all. False when it could not be made: nothing was written.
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
// accepted only when it is the held folder (same volume, same file id) and Windows reads it as
// written (see IsPathWindowsReadsAsWritten). False otherwise.
bool ConfirmWorkFolderPath(const std::wstring& workFolder, std::wstring& confirmedFolder);

// Whether `path` is its own normal form: the string rules of IsNormalFormPath (no trailing dot
// or space, no short alias, no "." or "..", no doubled separator, no device name, no prefix)
// and GetFullPathNameW gives it back unchanged. A path the system reads otherwise could reach
// another entry than the one checked.
bool IsPathWindowsReadsAsWritten(const std::wstring& path);

// Holds `name`, just written into the held work folder, open for reading with no write or
// delete sharing until DeleteWorkFolder: what the system starts or loads from it is what was
// written. False when it cannot be held (the caller then starts and loads nothing).
bool HoldWrittenFile(const std::wstring& workFolder, const std::wstring& name);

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
  // GetSystemWindowsDirectoryW: the folder the base is made in.
  UINT(WINAPI* systemWindowsFolder)(LPWSTR buffer, UINT size);
  // The base's descriptor read back through its handle; false when it cannot be read.
  bool (*readBaseDescriptor)(HANDLE base, DescriptorFacts& facts);
  // Creates the missing base `name` in the open Windows folder with `descriptor`, new, and
  // opens it.
  DWORD (*createBaseFolder)(HANDLE windowsFolder, const std::wstring& name, ACCESS_MASK access, ULONG sharing,
                            PSECURITY_DESCRIPTOR descriptor, HANDLE& created);
  // The held folder's path derived from its handle; false where the system cannot give it
  // (ConfirmWorkFolderPath then takes the base path, if no folder along it is a link).
  bool (*pathFromHandle)(HANDLE folder, std::wstring& path);
};
extern const WorkFolderChecks kRealWorkFolderChecks;
// Makes the work folder use `checks` (null: the real ones again); returns those in use before.
const WorkFolderChecks* SetWorkFolderChecksForTesting(const WorkFolderChecks* checks);
