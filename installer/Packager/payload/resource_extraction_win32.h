// Raw-data resources to files, and string-table entries, from a module.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

// Writes raw-data resource `resourceId` of `module` to a new file `fileName` in the folder open
// at `folder` (named `folderPath`), with one WriteFile straight from the loaded image
// (write-through, no sharing, created relative to the folder's handle, so nothing done to the
// folder's path can redirect it). Nothing may stand at the name yet. Returns 0 when every byte
// was written, or the Windows error of the step that failed; a write that took fewer bytes
// than the resource holds fails with ERROR_HANDLE_DISK_FULL. A path `folderPath\fileName` that
// does not fit the 522-character extraction buffer fails with ERROR_FILENAME_EXCED_RANGE and
// touches nothing. A failed write leaves its cut file for the caller to delete. An empty
// resource gives an empty file; a size call that fails (0 with its last error set) returns that
// error and creates no file.
// The launcher passes its own image, GetModuleHandleW(nullptr).
DWORD ExtractResourceToFile(HMODULE module, std::uint16_t resourceId, HANDLE folder, const std::wstring& folderPath,
                            const std::wstring& fileName);

// The text of string-table entry `stringId` of `module`; empty when there is none.
std::wstring LoadResourceString(HMODULE module, std::uint16_t stringId);

// The resource call a test must be able to fail.
struct ResourceCalls {
  DWORD(WINAPI* sizeofResource)(HMODULE module, HRSRC resource);
};
// Makes ExtractResourceToFile use `calls` (null: the real ones again); returns those in use before.
const ResourceCalls* SetResourceCallsForTesting(const ResourceCalls* calls);
