// Making, holding open, reaching and deleting the work folder the payload is written to.
#include "work_folder/work_folder_win32.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "support/account_win32.h"
#include "folders/folder_paths.h"
#include "folders/tree_removal_win32.h"
#include "work_folder/normal_form_path.h"
#include "payload/resource_extraction_win32.h"
#include "work_folder/work_folder_names.h"
#include "resource_ids.h"
#include "support/retry_clock_win32.h"
#include "support/retry_policy.h"
#include "scoped_handles_win32.h"
#include "support/system_lookup_win32.h"
#include "support/trusted_installer_sid.h"

namespace {

// setup.exe; or the two emulator setups and the cleanup library.
constexpr std::size_t kMaxHeldFiles = 4;

// The work folder this process made, held from its creation until its deletion.
struct WorkFolderHold {
  ScopedKernelHandle base;    // the base folder, for opening the work folder by name in it
  ScopedKernelHandle folder;  // the work folder, shared for reading and writing, never deleting
  std::wstring basePath;
  std::wstring name;
  std::wstring workFolder;  // as handed to the flow, with its trailing backslash
  EntryIdentity identity;
  DWORD volumeSerial = 0;
  // Files written into it that the system will start or load, held as written (HoldWrittenFile).
  ScopedKernelHandle writtenFiles[kMaxHeldFiles];
  std::size_t heldFileCount = 0;

  void ReleaseWrittenFiles() {
    for (ScopedKernelHandle& file : writtenFiles) file.reset();
    heldFileCount = 0;
  }
};

WorkFolderHold& Held() {
  static WorkFolderHold held;
  return held;
}

const WorkFolderChecks* checks = &kRealWorkFolderChecks;

// What the hold may do. No DELETE: a program started from the folder opens it as its current
// folder without delete sharing, which a handle with delete access would refuse. Without
// FILE_SHARE_DELETE no one else can open it for deleting or renaming either.
constexpr ACCESS_MASK kHoldAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL;
constexpr ULONG kHoldSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

// A temp folder that keeps re-planting the work folder's name gets this many of its entries
// moved aside (each to a sibling left in the temp folder), waiting with the backoff between
// them, before the run gives up; the retry bound limits the time as well.
constexpr std::uint32_t kMaxMovedAside = 4;

std::wstring WithTrailingBackslash(std::wstring path) {
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path;
}

// The base's name in the system's own Windows folder, which only administrators can write.
constexpr wchar_t kWorkBaseName[] = L"SystemTemp";

// The system's Windows folder, without a trailing backslash; empty when it cannot be had.
std::wstring SystemWindowsFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const UINT length = checks->systemWindowsFolder(buffer, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return std::wstring();
  return WithoutTrailingBackslashes(buffer);
}

// One attempt at moving whatever stands at `name` in the base folder aside. The first move
// goes on at once; a name that is there again after that waits with the backoff, and one
// re-planted past kMaxMovedAside fails.
AttemptResult MoveAside(const WorkFolderHold& held, const std::wstring& name, std::uint32_t& attempt,
                        std::uint32_t& moved) {
  if (moved >= kMaxMovedAside) return AttemptResult::Failed;
  for (int taken = 0; taken < 16; ++taken) {
    const std::wstring aside = MoveAsideName(name, GetCurrentProcessId(), GetTickCount(), attempt++);
    const DWORD error = MoveEntryAside(held.base.get(), held.basePath, name, aside);
    if (error == ERROR_SUCCESS) return ++moved == 1 ? AttemptResult::Again : AttemptResult::Held;
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return AttemptResult::Again;
    if (error == ERROR_ALREADY_EXISTS) continue;  // next name
    return IsTransientHoldError(error) ? AttemptResult::Held : AttemptResult::Failed;
  }
  return AttemptResult::Failed;
}

// A SID made from its authority and sub-authorities; freed with FreeSid.
struct ScopedSid {
  PSID sid = nullptr;
  ScopedSid(BYTE count, DWORD first, DWORD second) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    if (!AllocateAndInitializeSid(&nt, count, first, second, 0, 0, 0, 0, 0, 0, &sid)) sid = nullptr;
  }
  // A service SID: S-1-5-80 and five sub-authorities.
  explicit ScopedSid(const std::uint32_t (&service)[5]) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    if (!AllocateAndInitializeSid(&nt, 6, SECURITY_SERVICE_ID_BASE_RID, service[0], service[1], service[2], service[3],
                                  service[4], 0, 0, &sid)) {
      sid = nullptr;
    }
  }
  ~ScopedSid() {
    if (sid != nullptr) FreeSid(sid);
  }
  ScopedSid(const ScopedSid&) = delete;
  ScopedSid& operator=(const ScopedSid&) = delete;
};

bool ReadDescriptor(HANDLE folder, DescriptorFacts& facts) {
  const ScopedSid administrators(2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
  const ScopedSid system(1, SECURITY_LOCAL_SYSTEM_RID, 0);
  const ScopedSid trustedInstaller(kTrustedInstallerSubAuthorities);
  std::vector<BYTE> userBuffer;
  const PSID user = CurrentUserSid(userBuffer);
  if (administrators.sid == nullptr || system.sid == nullptr || trustedInstaller.sid == nullptr || user == nullptr) {
    return false;
  }
  const auto whose = [&](PSID sid) {
    if (sid == nullptr || !IsValidSid(sid)) return Trustee::Other;
    if (EqualSid(sid, administrators.sid)) return Trustee::Administrators;
    if (EqualSid(sid, system.sid)) return Trustee::System;
    if (EqualSid(sid, trustedInstaller.sid)) return Trustee::TrustedInstaller;
    if (EqualSid(sid, user)) return Trustee::CurrentUser;
    return Trustee::Other;
  };

  PSID owner = nullptr;
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                      nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  bool read = true;
  facts = DescriptorFacts();
  facts.owner = whose(owner);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(descriptor, &control, &revision)) read = false;
  facts.listProtected = (control & SE_DACL_PROTECTED) != 0;
  facts.hasAccessList = list != nullptr;
  for (DWORD index = 0; read && list != nullptr && index < list->AceCount; ++index) {
    void* ace = nullptr;
    if (!GetAce(list, index, &ace)) {
      read = false;
      break;
    }
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    AccessEntryFacts entry;
    if (header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE) {
      // Both kinds share one layout: header, mask, then the SID.
      const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
      entry.allow = header->AceType == ACCESS_ALLOWED_ACE_TYPE;
      entry.mask = allowed->Mask;
      entry.trustee = whose(const_cast<DWORD*>(&allowed->SidStart));
    } else {
      entry.unknownKind = true;
    }
    facts.entries.push_back(entry);
  }
  LocalFree(descriptor);
  return read;
}

// Wine keeps no descriptors for files: it shows one made from the Unix mode, and every process
// of a prefix is the same Unix user. Its ntdll says what it is; Windows' never does.
bool DescriptorsKept() { return FindSystemFunction<FARPROC>(kNtdll, "wine_get_version") == nullptr; }

bool SameFolder(HANDLE candidate, const WorkFolderHold& held) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(candidate, &info)) return false;
  const std::uint64_t id = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return info.dwVolumeSerialNumber == held.volumeSerial && id == held.identity.fileId &&
         IsFolderAttributes(info.dwFileAttributes) && !IsLinkAttributes(info.dwFileAttributes);
}

ScopedKernelHandle OpenForIdentity(const std::wstring& path) {
  return ScopedKernelHandle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// The held folder's path as the system derives it from the handle; false where the system
// lacks the call or gives no plain path.
bool PathFromHandle(HANDLE folder, std::wstring& path) {
  using GetFinalPathNameByHandleWFn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
  const auto finalPath = FindSystemFunction<GetFinalPathNameByHandleWFn>(kKernel32, "GetFinalPathNameByHandleW");
  if (finalPath == nullptr) return false;
  wchar_t buffer[1024];
  const DWORD length = finalPath(folder, buffer, 1024, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= 1024) return false;
  return PlainPathFromFinalPath(std::wstring(buffer, length), path);
}

// Without that call: the base path, when no folder along it is a link (or other reparse
// point) now, by what the path shows and by what the handle shows (a system may open a link's
// target without saying so on the handle: Wine does); the id check that follows catches a
// change made after this look.
bool PathFromLinkFreeBase(const WorkFolderHold& held, std::wstring& path) {
  for (const std::wstring& folder : FoldersAlongPath(held.basePath)) {
    const DWORD shown = GetFileAttributesW(folder.c_str());
    if (shown == INVALID_FILE_ATTRIBUTES || IsLinkAttributes(shown)) return false;
    const ScopedKernelHandle opened = OpenForIdentity(folder);
    BY_HANDLE_FILE_INFORMATION info;
    if (!opened.valid() || !GetFileInformationByHandle(opened.get(), &info) ||
        IsLinkAttributes(info.dwFileAttributes)) {
      return false;
    }
  }
  path = held.basePath + held.name;
  return true;
}

// Whether the entry `name` in the folder open at `parent`, as that folder's listing shows it,
// is a folder and no link, and the one open at `entry` where the listing gives ids. The handle
// alone cannot tell where the system opens the target of a link without saying so (Wine).
struct ListedEntrySearch {
  const std::wstring* name = nullptr;
  bool found = false;
  EntryIdentity listed;
};

wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool SameNameIgnoringCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

void FindListedEntry(void* context, const std::wstring& name, const EntryIdentity& listed) {
  auto* search = static_cast<ListedEntrySearch*>(context);
  if (SameNameIgnoringCase(name, *search->name)) {
    search->found = true;
    search->listed = listed;
  }
}

bool IsPlainFolderOpenAt(HANDLE parent, const std::wstring& name, HANDLE entry) {
  EntryIdentity opened;
  if (!IdentifyHandle(entry, opened) || !IsFolderAttributes(opened.attributes) || IsLinkAttributes(opened.attributes)) {
    return false;
  }
  ListedEntrySearch search;
  search.name = &name;
  if (ListFolderEntries(parent, FindListedEntry, &search) != ERROR_SUCCESS || !search.found) return false;
  if (!IsFolderAttributes(search.listed.attributes) || IsLinkAttributes(search.listed.attributes)) return false;
  return !search.listed.fileIdKnown || search.listed.fileId == opened.fileId;
}

// Opens the base, SystemTemp in the system's own Windows folder, into `held`: never through a
// link at its name; made for administrators only where it is missing; accepted only as a real
// folder that no one but administrators, SYSTEM and TrustedInstaller can change. It is never
// removed. No environment variable and no per-user Windows folder has a say.
bool OpenWorkBase(WorkFolderHold& held) {
  const std::wstring windows = SystemWindowsFolder();
  if (windows.empty()) return false;
  const ScopedKernelHandle windowsFolder(CreateFileW(windows.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!windowsFolder.valid()) return false;
  constexpr ACCESS_MASK kBaseAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL;
  constexpr ULONG kBaseSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const std::wstring name = kWorkBaseName;
  HANDLE base = nullptr;
  DWORD error = OpenRelative(windowsFolder.get(), name, kBaseAccess, kBaseSharing, kNtFileOpen, true, nullptr, base);
  if (error == ERROR_FILE_NOT_FOUND) {
    PSECURITY_DESCRIPTOR descriptor = BuildWorkFolderSecurityDescriptor();
    if (descriptor == nullptr) return false;
    error = checks->createBaseFolder(windowsFolder.get(), name, kBaseAccess, kBaseSharing, descriptor, base);
    LocalFree(descriptor);
    // Made by another run meanwhile: judged like any existing one.
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
      error = OpenRelative(windowsFolder.get(), name, kBaseAccess, kBaseSharing, kNtFileOpen, true, nullptr, base);
    }
  }
  if (error != ERROR_SUCCESS) return false;
  held.base.reset(base);
  if (!IsPlainFolderOpenAt(windowsFolder.get(), name, base)) return false;
  // Read back also when just made: a file system may drop what was asked for without an error.
  DescriptorFacts facts;
  if (!checks->readBaseDescriptor(base, facts) || !IsAdministratorsOnlyBaseDescriptor(facts, checks->descriptorsKept())) {
    return false;
  }
  held.basePath = windows + L"\\" + name + L"\\";
  return true;
}

// Whether every Win32 call reads `path` as written: its own normal form by the string rules,
// and GetFullPathNameW gives it back unchanged.
bool WindowsReadsAsWritten(const std::wstring& path) {
  if (!IsNormalFormPath(path)) return false;
  wchar_t full[1024];
  const DWORD length = GetFullPathNameW(path.c_str(), 1024, full, nullptr);
  return length > 0 && length < 1024 && path.compare(0, std::wstring::npos, full, length) == 0;
}

// Elevated: a base on a network volume, or on one that drops access lists without an error
// (FAT, exFAT, many redirectors), would leave the folder open to anyone who can reach it.
bool BaseKeepsAccessLists(HANDLE base) {
  VolumeTraits traits;
  if (checks->queryVolumeTraits(base, traits) != ERROR_SUCCESS) return false;
  return traits.persistentAccessLists && !traits.remote;
}

bool HeldFolderIsProtected(HANDLE folder) {
  DescriptorFacts facts;
  return checks->readDescriptor(folder, facts) && IsProtectedWorkFolderDescriptor(facts, checks->descriptorsKept());
}

// Removes `name` in the folder open at `base` only if it is an empty folder and no link: all a
// run that made a folder there but could not learn its identity can be sure it put there.
void RemoveEmptyFolderAt(HANDLE base, const std::wstring& name) {
  HANDLE opened = nullptr;
  if (OpenRelative(base, name, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, 0, kNtFileOpen, true, nullptr, opened) !=
      ERROR_SUCCESS) {
    return;
  }
  const ScopedKernelHandle folder(opened);
  EntryIdentity identity;
  if (!IdentifyOpenEntry(folder.get(), identity) || IsLinkAttributes(identity.attributes)) return;
  MarkForDeletion(folder.get());  // refused for a folder that is not empty
}

// Gives up the folder just made (still empty), if any, and the hold.
void Abandon(WorkFolderHold& held) {
  held.ReleaseWrittenFiles();
  const bool made = held.folder.valid();
  held.folder.reset();
  if (made && held.base.valid()) {
    if (held.identity.fileIdKnown) {
      DeleteTreeAt(held.base.get(), held.basePath, held.name, &held.identity, kRealRetryClock.nowMs());
    } else {
      RemoveEmptyFolderAt(held.base.get(), held.name);
    }
  }
  held.base.reset();
  held.identity = EntryIdentity();
}

}  // namespace

namespace {

DWORD CreateBaseFolder(HANDLE windowsFolder, const std::wstring& name, ACCESS_MASK access, ULONG sharing,
                       PSECURITY_DESCRIPTOR descriptor, HANDLE& created) {
  return OpenRelative(windowsFolder, name, access, sharing, kNtFileCreate, true, descriptor, created);
}

}  // namespace

const WorkFolderChecks kRealWorkFolderChecks = {ReadDescriptor, DescriptorsKept,  QueryVolumeTraits, GetSystemWindowsDirectoryW,
                                                ReadDescriptor, CreateBaseFolder, PathFromHandle};

const WorkFolderChecks* SetWorkFolderChecksForTesting(const WorkFolderChecks* replacement) {
  const WorkFolderChecks* before = checks;
  checks = replacement != nullptr ? replacement : &kRealWorkFolderChecks;
  return before;
}

std::wstring GetWorkBaseFolder() {
  const std::wstring windows = SystemWindowsFolder();
  if (windows.empty()) return std::wstring();
  return windows + L"\\" + kWorkBaseName + L"\\";
}

PSECURITY_DESCRIPTOR BuildWorkFolderSecurityDescriptor() {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(WorkFolderSecurityDescriptorText().c_str(),
                                                            SDDL_REVISION_1, &descriptor, nullptr)) {
    return nullptr;
  }
  return descriptor;
}

bool PrepareWorkFolder(std::wstring& workFolder) {
  WorkFolderHold& held = Held();
  if (held.folder.valid()) return false;  // one work folder per run
  if (!NtFileCallsPresent()) return false;  // it could be made, but neither emptied nor removed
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

  held.name = name;
  bool made = OpenWorkBase(held) && held.basePath == base && (!elevated || BaseKeepsAccessLists(held.base.get()));
  if (made) {
    std::uint32_t asideAttempt = 0;
    std::uint32_t moved = 0;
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
      if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
        return MoveAside(held, name, asideAttempt, moved);
      }
      return IsTransientHoldError(error) ? AttemptResult::Held : AttemptResult::Failed;
    });
  }
  if (descriptor) LocalFree(descriptor);
  BY_HANDLE_FILE_INFORMATION info;
  if (made && (!IdentifyHandle(held.folder.get(), held.identity) ||
               !GetFileInformationByHandle(held.folder.get(), &info))) {
    made = false;
  }
  if (made) held.volumeSerial = info.dwVolumeSerialNumber;
  // The protection is read back, not assumed: a file system may drop it without an error.
  if (made && elevated && !HeldFolderIsProtected(held.folder.get())) made = false;
  if (!made) {
    Abandon(held);
    return false;
  }
  held.workFolder = workFolder;
  return true;
}

HANDLE HeldWorkFolder(const std::wstring& workFolder) {
  const WorkFolderHold& held = Held();
  if (!held.folder.valid() || workFolder != held.workFolder) return nullptr;
  return held.folder.get();
}

bool ConfirmWorkFolderPath(const std::wstring& workFolder, std::wstring& confirmedFolder) {
  const WorkFolderHold& held = Held();
  if (HeldWorkFolder(workFolder) == nullptr) return false;
  std::wstring path;
  if (!checks->pathFromHandle(held.folder.get(), path) && !PathFromLinkFreeBase(held, path)) return false;
  const ScopedKernelHandle reopened = OpenForIdentity(path);
  if (!reopened.valid() || !SameFolder(reopened.get(), held)) return false;
  // The path is handed on to the system, which must open what was just confirmed: a spelling
  // it rewrites (a trailing dot, a short alias) could lead elsewhere through someone's link.
  const std::wstring folder = WithTrailingBackslash(path);
  if (!WindowsReadsAsWritten(folder)) return false;
  confirmedFolder = folder;
  return true;
}

bool IsPathWindowsReadsAsWritten(const std::wstring& path) { return WindowsReadsAsWritten(path); }

bool HoldWrittenFile(const std::wstring& workFolder, const std::wstring& name) {
  WorkFolderHold& held = Held();
  if (HeldWorkFolder(workFolder) == nullptr || held.heldFileCount >= kMaxHeldFiles) return false;
  // Read sharing only: the system can still start or load it, no one can change, replace,
  // rename or delete it.
  return OpenRelative(held.folder.get(), name, FILE_READ_DATA | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, kNtFileOpen,
                      false, nullptr, *held.writtenFiles[held.heldFileCount++].receive()) == ERROR_SUCCESS;
}

void DeleteWorkFolder(const std::wstring& workFolder) {
  WorkFolderHold& held = Held();
  if (!held.folder.valid() || workFolder != held.workFolder) return;  // not a tree this run made
  // One bound for the whole end of the run: emptying and removing share it.
  const std::uint32_t boundStart = kRealRetryClock.nowMs();
  held.ReleaseWrittenFiles();
  // Emptied through the hold, so no one can move the tree away meanwhile.
  const bool emptied = DeleteContentsAt(held.folder.get(), held.workFolder, boundStart);
  // Deleting the folder itself needs delete access, which the hold shares with no one, this
  // process included: the folder is opened again by name at once and removed only if it is
  // the same folder.
  held.folder.reset();
  if (emptied) DeleteTreeAt(held.base.get(), held.basePath, held.name, &held.identity, boundStart);
  held.base.reset();
}
