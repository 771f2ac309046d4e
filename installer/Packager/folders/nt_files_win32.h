// Handle-relative file-system calls from ntdll: open below a folder, list, mark for deletion.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

// File-system calls made through handles, from ntdll, looked up at run time: opening an entry
// relative to an open folder (so no rename of anything above it can redirect the open),
// listing an open folder, marking an open entry for deletion. All of them exist on every
// system the launcher runs on; a missing one fails with ERROR_PROC_NOT_FOUND.
// Results are Windows error codes (0 on success).

// Who an entry is, as its handle or its folder's listing tells it.
struct EntryIdentity {
  DWORD attributes = 0;
  std::uint64_t fileId = 0;
  bool fileIdKnown = false;  // the listing gives none on systems without id listings
};

inline bool IsLinkAttributes(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
inline bool IsFolderAttributes(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// Whether every one of these calls was found: a folder that could be made but not listed or
// removed again is not made at all.
bool NtFileCallsPresent();

// Opens `name` (no separators) in the folder open at `parent`, never following a link at the
// name itself. `disposition` is FILE_OPEN or FILE_CREATE (ntdll values: 1, 2); `directory`
// asks for a folder (created as one with FILE_CREATE); `security` applies to a new entry.
DWORD OpenRelative(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition,
                   bool directory, PSECURITY_DESCRIPTOR security, HANDLE& opened);
constexpr ULONG kNtFileOpen = 1;
constexpr ULONG kNtFileCreate = 2;

// Creates the file `name` (no separators) in the folder open at `parent`, new (nothing may
// stand there yet), opened for writing without sharing, each write through to the disk; the
// new file takes its access list from the folder.
DWORD CreateFileRelative(HANDLE parent, const std::wstring& name, HANDLE& created);

// What the volume an open entry lies on keeps: access lists that persist, and whether it is a
// network volume.
struct VolumeTraits {
  bool persistentAccessLists = false;
  bool remote = false;
};
DWORD QueryVolumeTraits(HANDLE entry, VolumeTraits& traits);

// Calls `visit` with `context` for each entry of the folder open at `folder` ("." and ".." left
// out), from the start of the folder on every call. The handle needs FILE_LIST_DIRECTORY. No
// name pattern is offered: the system keeps the first pattern a handle was listed with.
using FolderEntryVisitor = void (*)(void* context, const std::wstring& name, const EntryIdentity& listed);
DWORD ListFolderEntries(HANDLE folder, FolderEntryVisitor visit, void* context);

// The entry's own attributes and file id, from its handle.
bool IdentifyHandle(HANDLE entry, EntryIdentity& identity);

// Marks the entry open at `entry` (opened with DELETE) for deletion; it goes when the last
// handle to it closes.
DWORD MarkForDeletion(HANDLE entry);

// Sets the attributes of the entry open at `entry` (opened with FILE_WRITE_ATTRIBUTES).
DWORD SetHandleAttributes(HANDLE entry, DWORD attributes);

// Renames the entry open at `entry` (opened with DELETE) to `newName` in the folder open at
// `newParent`, never replacing anything there: what the handle addresses moves, a link as the
// link.
DWORD RenameThroughHandle(HANDLE entry, HANDLE newParent, const std::wstring& newName);

// The same as IdentifyHandle, from the entry's own basic and internal information through
// ntdll: no volume query (which a removal entry by entry would pay for every entry). False with
// the Windows error as the thread's last error.
bool IdentifyOpenEntry(HANDLE entry, EntryIdentity& identity);
