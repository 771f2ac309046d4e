// The real platform calls of the folder services and the tree removal, and the table in use.
#include "folders/folder_calls_win32.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "support/account_win32.h"
#include "scoped_handles_win32.h"
#include "support/system_lookup_win32.h"

namespace {

DWORD MarkForDeletionByHandle(HANDLE entry, const std::wstring&) { return MarkForDeletion(entry); }

FARPROC FindKernel32Export(const char* name) { return FindSystemFunction<FARPROC>(kKernel32, name); }

std::wstring CurrentUserSidText() {
  std::vector<BYTE> buffer;
  return SidText(CurrentUserSid(buffer));
}

BaseFolderOwner ReadFolderOwner(HANDLE folder) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return BaseFolderOwner::NotRead;
  }
  const std::wstring ownerText = SidText(owner);
  LocalFree(descriptor);
  return ClassifyBaseFolderOwner(ownerText, CurrentUserSidText());
}

// Wine keeps no descriptors for files: it shows one made from the Unix mode, owned by the
// current user. Its ntdll says what it is; Windows' never does.
bool DescriptorsKept() { return FindSystemFunction<FARPROC>(kNtdll, "wine_get_version") == nullptr; }

const FolderServicesCalls* folderServicesCalls = &kRealFolderServicesCalls;

}  // namespace

const FolderServicesCalls kRealFolderServicesCalls = {
    nullptr, IdentifyOpenEntry, MarkForDeletionByHandle, FindKernel32Export, ReadFolderOwner, DescriptorsKept,
};

const FolderServicesCalls& FolderServicesPlatform() { return *folderServicesCalls; }

const FolderServicesCalls* SetFolderServicesCallsForTesting(const FolderServicesCalls* calls) {
  const FolderServicesCalls* before = folderServicesCalls;
  folderServicesCalls = calls != nullptr ? calls : &kRealFolderServicesCalls;
  return before;
}
