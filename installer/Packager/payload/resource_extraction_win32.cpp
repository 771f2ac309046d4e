// Raw-data resources to files, and string-table entries, from a module.
#include "payload/resource_extraction_win32.h"

#include "folders/nt_files_win32.h"
#include "payload/fixed_path.h"
#include "payload/image_pages_win32.h"
#include "scoped_handles_win32.h"

namespace {

// The thread's last error, or `fallback` where the failing call set none (LockResource sets
// none): a failure must never read as ERROR_SUCCESS.
DWORD LastErrorOr(DWORD fallback) {
  const DWORD error = GetLastError();
  return error != ERROR_SUCCESS ? error : fallback;
}

const ResourceCalls kRealResourceCalls = {SizeofResource};
const ResourceCalls* resourceCalls = &kRealResourceCalls;

}  // namespace

const ResourceCalls* SetResourceCallsForTesting(const ResourceCalls* calls) {
  const ResourceCalls* before = resourceCalls;
  resourceCalls = calls != nullptr ? calls : &kRealResourceCalls;
  return before;
}

DWORD ExtractResourceToFile(HMODULE module, std::uint16_t resourceId, HANDLE folder, const std::wstring& folderPath,
                            const std::wstring& fileName) {
  // "%s\%s" into the 522-character buffer; a path that does not fit is refused, not cut.
  FixedPath<kExtractionPath> path;
  if (!path.Assign(folderPath.c_str()) || !path.Append(L"\\") || !path.Append(fileName.c_str())) {
    return ERROR_FILENAME_EXCED_RANGE;
  }

  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (resource == nullptr) return LastErrorOr(ERROR_RESOURCE_NAME_NOT_FOUND);
  // A size of 0 is an empty payload file, or the call failing: only the last error, cleared
  // before the call, tells the two apart. An empty file is written like any other.
  SetLastError(ERROR_SUCCESS);
  const DWORD size = resourceCalls->sizeofResource(module, resource);
  const DWORD sizeError = GetLastError();
  if (size == 0 && sizeError != ERROR_SUCCESS) return sizeError;
  HGLOBAL loaded = LoadResource(module, resource);
  if (loaded == nullptr) return LastErrorOr(ERROR_RESOURCE_DATA_NOT_FOUND);
  const void* bytes = LockResource(loaded);
  if (bytes == nullptr) return LastErrorOr(ERROR_RESOURCE_DATA_NOT_FOUND);

  // No sharing: nobody opens the file while it is written. Write-through: the data has gone
  // to the disk when the call returns. One write straight from the loaded image.
  ScopedKernelHandle file;
  const DWORD createError = CreateFileRelative(folder, fileName, *file.receive());
  if (createError != ERROR_SUCCESS) return createError;
  DWORD written = 0;
  const BOOL wrote = WriteFile(file.get(), bytes, size, &written, nullptr);
  const DWORD writeError = wrote ? ERROR_SUCCESS : LastErrorOr(ERROR_WRITE_FAULT);
  // Each file's bytes are read once: their image pages need not stay resident.
  ReleaseImagePages(bytes, size);
  if (!wrote) return writeError;
  // A write that took fewer bytes than asked (a disk that filled up meanwhile) left a cut file.
  if (written != size) return ERROR_HANDLE_DISK_FULL;
  return ERROR_SUCCESS;
}

std::wstring LoadResourceString(HMODULE module, std::uint16_t stringId) {
  // Strings live in blocks of 16; an entry is a length-prefixed UTF-16 text. The names the
  // launcher loads read the same in every language, so the neutral lookup serves.
  HRSRC block = FindResourceExW(module, MAKEINTRESOURCEW(6) /* RT_STRING */,
                                MAKEINTRESOURCEW((stringId >> 4) + 1), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  if (block == nullptr) return std::wstring();
  const DWORD size = SizeofResource(module, block);
  HGLOBAL loaded = LoadResource(module, block);
  const auto* data = loaded ? static_cast<const WCHAR*>(LockResource(loaded)) : nullptr;
  if (data == nullptr) return std::wstring();
  const WCHAR* end = data + size / sizeof(WCHAR);
  const WCHAR* entry = data;
  for (unsigned index = stringId & 15; index > 0; --index) {
    if (entry >= end) return std::wstring();
    entry += 1 + *entry;
  }
  if (entry >= end || entry + 1 + *entry > end) return std::wstring();
  return std::wstring(entry + 1, *entry);
}
