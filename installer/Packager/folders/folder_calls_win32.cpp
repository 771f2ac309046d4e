// The real platform calls of the folder services and the tree removal, and the table in use.
#include "folders/folder_calls_win32.h"

#include "system_lookup_win32.h"

namespace {

DWORD MarkForDeletionByHandle(HANDLE entry, const std::wstring&) { return MarkForDeletion(entry); }

FARPROC FindKernel32Export(const char* name) { return FindSystemFunction<FARPROC>(kKernel32, name); }

const FolderServicesCalls* folderServicesCalls = &kRealFolderServicesCalls;

}  // namespace

const FolderServicesCalls kRealFolderServicesCalls = {
    RemoveDirectoryW, SetFileAttributesW, nullptr, IdentifyOpenEntry, MarkForDeletionByHandle, FindKernel32Export,
};

const FolderServicesCalls& FolderServicesPlatform() { return *folderServicesCalls; }

const FolderServicesCalls* SetFolderServicesCallsForTesting(const FolderServicesCalls* calls) {
  const FolderServicesCalls* before = folderServicesCalls;
  folderServicesCalls = calls != nullptr ? calls : &kRealFolderServicesCalls;
  return before;
}
