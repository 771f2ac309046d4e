// Making, holding open and deleting the work folder the payload is written to.
#include "payload/work_folder_win32.h"

#include <sddl.h>

#include <vector>

#include "account_win32.h"
#include "folders/nt_files_win32.h"
#include "folders/tree_removal_win32.h"
#include "payload/resource_extraction_win32.h"
#include "payload/work_folder_names.h"
#include "payload/work_folder_security.h"
#include "resource_ids.h"
#include "retry_clock_win32.h"
#include "retry_policy.h"
#include "scoped_handles_win32.h"
#include "system_lookup_win32.h"

namespace {

// The work folder this process made, held from its creation until its deletion.
struct HeldWorkFolder {
  ScopedKernelHandle base;    // the base folder, for opening the work folder by name in it
  ScopedKernelHandle folder;  // the work folder, shared for reading and writing, never deleting
  std::wstring basePath;
  std::wstring name;
  std::wstring workFolder;  // as handed to the flow, with its trailing backslash
  EntryIdentity identity;
};

HeldWorkFolder& Held() {
  static HeldWorkFolder held;
  return held;
}

// What the hold may do. No DELETE: a program started from the folder opens it as its current
// folder without delete sharing, which a handle with delete access would refuse. Without
// FILE_SHARE_DELETE no one else can open it for deleting or renaming either.
constexpr ACCESS_MASK kHoldAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL;
constexpr ULONG kHoldSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

std::wstring WithTrailingBackslash(std::wstring path) {
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path;
}

std::wstring CurrentUserSid() {
  ScopedKernelHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) return std::wstring();
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return std::wstring();
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return std::wstring();
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    return std::wstring();
  }
  std::wstring sid = text;
  LocalFree(text);
  return sid;
}

// The temp folder. GetTempPath2W (newer systems) gives SYSTEM an admin-only one and everyone
// else what GetTempPathW gives.
DWORD TempPath(DWORD length, wchar_t* buffer) {
  using GetTempPath2WFn = DWORD(WINAPI*)(DWORD, LPWSTR);
  const auto getTempPath2 = FindSystemFunction<GetTempPath2WFn>(kKernel32, "GetTempPath2W");
  if (getTempPath2 != nullptr) return getTempPath2(length, buffer);
  return GetTempPathW(length, buffer);
}

// One attempt at moving whatever stands at `name` in the base folder aside. Again when it
// moved (or went), Held when something holds it for now.
AttemptResult MoveAside(const HeldWorkFolder& held, const std::wstring& name, std::uint32_t& attempt) {
  for (int taken = 0; taken < 16; ++taken) {
    const std::wstring aside = MoveAsideName(name, GetCurrentProcessId(), GetTickCount(), attempt++);
    const DWORD error = MoveEntryAside(held.base.get(), held.basePath, name, aside);
    if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return AttemptResult::Again;
    }
    if (error == ERROR_ALREADY_EXISTS) continue;  // next name
    return IsTransientHoldError(error) ? AttemptResult::Held : AttemptResult::Failed;
  }
  return AttemptResult::Failed;
}

}  // namespace

std::wstring GetWorkBaseFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD length = TempPath(MAX_PATH + 1, buffer);
  if (length > 0 && length <= MAX_PATH) return WithTrailingBackslash(buffer);
  // No usable temp folder: fall back to the Windows folder's Temp.
  const UINT windowsLength = GetWindowsDirectoryW(buffer, MAX_PATH + 1);
  if (windowsLength == 0 || windowsLength > MAX_PATH) return std::wstring();
  return WithTrailingBackslash(buffer) + L"Temp\\";
}

PSECURITY_DESCRIPTOR BuildWorkFolderSecurityDescriptor() {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          WorkFolderSecurityDescriptorText(CurrentUserSid()).c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return nullptr;
  }
  return descriptor;
}

bool PrepareWorkFolder(std::wstring& workFolder) {
  HeldWorkFolder& held = Held();
  if (held.folder.valid()) return false;  // one work folder per run
  const std::wstring base = GetWorkBaseFolder();
  if (base.empty()) return false;  // never fall back to a folder relative to the current one
  const std::wstring name = LoadResourceString(GetModuleHandleW(nullptr), kProductCodeStringId);
  if (!IsPlainFolderName(name)) return false;  // never the base folder itself, never elsewhere
  workFolder = base + name + L"\\";

  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const bool elevated = IsUserAdministrator() != 0;
  if (elevated) descriptor = BuildWorkFolderSecurityDescriptor();
  const WorkFolderProtection protection = ChooseWorkFolderProtection(elevated, descriptor != nullptr);
  if (protection == WorkFolderProtection::Refuse) return false;

  held.base.reset(CreateFileW(base.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  held.basePath = base;
  bool made = false;
  if (held.base.valid()) {
    std::uint32_t asideAttempt = 0;
    made = RetryWithBackoff(kTransientHoldRetry, kRealRetryClock, [&] {
      HANDLE folder = nullptr;
      // Created and opened in one step: the handle is the new, empty folder, with its access
      // list from the start.
      const DWORD error = OpenRelative(held.base.get(), name, kHoldAccess, kHoldSharing, kNtFileCreate, true,
                                       protection == WorkFolderProtection::Protected ? descriptor : nullptr, folder);
      if (error == ERROR_SUCCESS) {
        held.folder.reset(folder);
        return AttemptResult::Done;
      }
      if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return MoveAside(held, name, asideAttempt);
      return IsTransientHoldError(error) ? AttemptResult::Held : AttemptResult::Failed;
    });
  }
  if (descriptor) LocalFree(descriptor);
  if (made && !IdentifyHandle(held.folder.get(), held.identity)) made = false;
  if (!made) {
    held.folder.reset();
    held.base.reset();
    return false;
  }
  held.name = name;
  held.workFolder = workFolder;
  return true;
}

void DeleteWorkFolder(const std::wstring& workFolder) {
  HeldWorkFolder& held = Held();
  if (!held.folder.valid() || workFolder != held.workFolder) return;  // not a tree this run made
  // One bound for the whole end of the run: emptying and removing share it.
  const std::uint32_t boundStart = kRealRetryClock.nowMs();
  // Emptied through the hold, so no one can move the tree away meanwhile.
  const bool emptied = DeleteContentsAt(held.folder.get(), held.workFolder, boundStart);
  // Deleting the folder itself needs delete access, which the hold shares with no one, this
  // process included: the folder is opened again by name at once and removed only if it is
  // the same folder.
  held.folder.reset();
  if (emptied) DeleteTreeAt(held.base.get(), held.basePath, held.name, &held.identity, boundStart);
  held.base.reset();
}
