// Folder services of both flows and the work folder: tree deletion, empty folders, base folders.
#pragma once
#include <windows.h>

#include <string>

#include "folders/folder_calls_win32.h"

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
// folder. A file or a link anywhere inside keeps the whole tree exactly as it is; a folder
// that is itself a link is left alone. A missing folder is no error. Never deletes a file.
void RemoveFolderIfEmpty(const std::wstring& folder);

// The expanded "ProgramFilesPath" / "Common Programs" value, without a trailing backslash.
// Empty when the value is missing, unreadable, not text, or not an absolute path: the caller
// then has no folder to look at (an empty base would put "\NAME" at the current drive's root).
// Read in this process's registry view: the 32-bit product sees the 32-bit Program Files.
std::wstring GetProgramFilesFolder();
std::wstring GetCommonProgramsFolder();

// The same for any value: a REG_SZ or REG_EXPAND_SZ, expanded, as above.
std::wstring ReadFolderBase(HKEY root, const wchar_t* subKey, const wchar_t* valueName);

// Nonzero when this process runs under the 32-bit emulation of 64-bit Windows; 0 otherwise,
// also when the system lacks IsWow64Process or the call fails.
int IsWow64();

// Whether the machine runs 64-bit Windows: always in a 64-bit build, else IsWow64().
bool IsWindows64Bit();
