// Folder services of both flows and the work folder: tree deletion, empty folders, base folders.
#pragma once
#include <windows.h>

#include <string>

#include <vector>

#include "folders/folder_calls_win32.h"
#include "folders/machine_folder_text.h"

// Folder and system services of the two flows: deleting the work folder, removing the
// product's empty folders, the two base folders they live under, and the machine's word size.
// None of them reports anything; the callers use no result of the two removals.

// Removes `folder` with every file (read-only ones too) and sub-folder at any depth, through
// handles, as tree_removal_win32.h describes: nothing swapped in at any moment makes it delete
// outside the tree. With or without a trailing backslash. A junction or symbolic link is
// removed as the link itself and nothing behind it is touched; when `folder` itself is a link,
// only the link goes. An entry that cannot be removed stays (with the folders above it) and
// the walk goes on; transient holds are retried for a few seconds. Never starts at a drive or
// share root.
void DeleteFolderTree(const std::wstring& folder);

// Removes `folder` when no file lies anywhere in it: its empty sub-folders first, then the
// folder. The folder above it (the base) is opened by its path and must be a real folder, no
// link, owned by Administrators, SYSTEM or TrustedInstaller (base_folder_owner.h); below it
// everything goes through handles as RemoveEmptyTreeAt (tree_removal_win32.h) describes: a
// file or a link anywhere inside keeps the whole tree exactly as it is, nothing below a link
// is touched, and nothing swapped in during the removal is followed. A folder that is itself a
// link is left alone; a missing folder is no error. Never deletes a file.
void RemoveFolderIfEmpty(const std::wstring& folder);

// The "ProgramFilesPath" / "Common Programs" value, expanded with the machine's own values
// (MachineFolderVariables in machine_folders_win32.h), never with this process's environment,
// which an elevated run takes from the user. Without a trailing backslash. Empty when the value
// is missing, unreadable or not text, refers to a name the machine gives no value for, or does
// not name a plain drive path: the caller then has no folder to look at (an empty base would
// put "\NAME" at the current drive's root). Read in this process's registry view: the 32-bit
// product on 64-bit Windows sees the Program Files folder for 32-bit programs.
std::wstring GetProgramFilesFolder();
std::wstring GetCommonProgramsFolder();

// The same for any value: a REG_SZ or REG_EXPAND_SZ, expanded with `variables`, as above.
std::wstring ReadFolderBase(HKEY root, const wchar_t* subKey, const wchar_t* valueName,
                            const std::vector<MachineVariable>& variables);

// Nonzero when this process runs under the 32-bit emulation of 64-bit Windows; 0 otherwise,
// also when the system lacks IsWow64Process or the call fails.
int IsWow64();

// Whether the machine runs 64-bit Windows: always in a 64-bit build, else IsWow64().
bool IsWindows64Bit();
