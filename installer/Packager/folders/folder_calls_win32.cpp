// The real platform calls of the folder services and the tree removal, and the table in use.
#include "folders/folder_calls_win32.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "scoped_handles_win32.h"
#include "system_lookup_win32.h"

namespace {

DWORD MarkForDeletionByHandle(HANDLE entry, const std::wstring&) { return MarkForDeletion(entry); }

FARPROC FindKernel32Export(const char* name) { return FindSystemFunction<FARPROC>(kKernel32, name); }

// A SID in string form; empty when it cannot be converted.
std::wstring SidText(PSID sid) {
  std::wstring text;
  wchar_t* converted = nullptr;
  if (sid != nullptr && ConvertSidToStringSidW(sid, &converted)) {
    text = converted;
    LocalFree(converted);
  }
  return text;
}

std::wstring CurrentUserSidText() {
  ScopedKernelHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) return std::wstring();
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return std::wstring();
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return std::wstring();
  return SidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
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
