// Removing a folder tree through handles, so that no swapped entry leads outside it.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "folders/nt_files_win32.h"

// No swap of any entry at any moment can make a removal delete outside the tree it started in:
// - each entry is opened relative to its folder's handle, never following a link at its name,
//   and without delete sharing, so from then on no one can rename or replace it;
// - "link or folder" is decided from that handle, and the handle must show the entry the
//   folder's listing showed (same kind, same file id): an entry swapped in between, or a link
//   the system followed although asked not to, is left alone;
// - the folders above an entry stay open while it is worked on;
// - a link goes as the link (its own handle marked for deletion), nothing behind it is opened;
// - files and folders are deleted by marking their own handles.
// Transient holds (sharing violations, access denied, a folder not yet empty) are retried
// with kTransientHoldRetry, its bound counted from `boundStartMs` (kRealRetryClock's tick), so
// steps of one removal can share one bound; what still stays after that stays.

// Removes the entry `name` of the folder open at `parent` (which needs FILE_LIST_DIRECTORY),
// with everything in it; `parentPath` names that folder for the test hook. Only a folder (or
// a link to one, as the link) is removed. With `expected`, only when the entry is that one
// (same file id), and an entry missing at first is looked for again until the bound (whoever
// moved it may put it back). True when the entry is gone.
bool DeleteTreeAt(HANDLE parent, const std::wstring& parentPath, const std::wstring& name,
                  const EntryIdentity* expected, std::uint32_t boundStartMs);

// Removes everything in the folder open at `folder` (with FILE_LIST_DIRECTORY), named
// `folderPath`, and leaves the folder itself. True when it is empty.
bool DeleteContentsAt(HANDLE folder, const std::wstring& folderPath, std::uint32_t boundStartMs);

// Removes the folder `name` of the folder open at `parent` (`parentPath` names it for the test
// hook) when no file and no link lies anywhere in it: its empty sub-folders first, then the
// folder. The tree is walked twice, to look and then to remove, each time depth first: every
// folder is opened relative to its held parent, never following a link, and checked against
// its parent's listing (same kind, same file id), and the folders above the one being worked
// on stay open without delete sharing, so none of them can be renamed or replaced meanwhile. A
// file, a link, an entry that is not what the listing showed, or a folder that cannot be
// opened or listed, anywhere, keeps the whole tree as it is when the look finds it; when only
// the removal finds it (it came meanwhile), the removal stops there, with the folders above
// it. A folder goes only when a fresh listing shows it empty, by marking its own handle. A
// missing entry, a file or a link at `name` is left alone. Never deletes a file. True when the
// folder is gone.
bool RemoveEmptyTreeAt(HANDLE parent, const std::wstring& parentPath, const std::wstring& name);

// Moves the entry `name` of the folder open at `parent` to `newName` in the same folder, in one
// rename through a handle opened and checked as the removal opens entries: a link moves as
// the link; where the system cannot open the link itself, nothing moves. ERROR_SUCCESS, or
// ERROR_FILE_NOT_FOUND when nothing stands there, ERROR_ALREADY_EXISTS when `newName` is taken,
// ERROR_NOT_SUPPORTED when the entry is not what the listing showed, or the system's error.
DWORD MoveEntryAside(HANDLE parent, const std::wstring& parentPath, const std::wstring& name,
                     const std::wstring& newName);
