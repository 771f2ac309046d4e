// Folder services: base folders from the registry, tree deletion, the 64-bit check.
#include "folders/folder_services_win32.h"

#include <vector>

#include "folders/base_folder_owner.h"
#include "folders/folder_paths.h"
#include "folders/machine_folders_win32.h"
#include "folders/tree_removal_win32.h"
#include "support/retry_clock_win32.h"
#include "scoped_handles_win32.h"

namespace {

constexpr wchar_t kCurrentVersionKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion";
constexpr wchar_t kProgramFilesValue[] = L"ProgramFilesPath";
constexpr wchar_t kUserShellFoldersKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr wchar_t kCommonProgramsValue[] = L"Common Programs";

// The folder a product folder is removed from: opened by the path the machine's settings give,
// never through a link at its own name.
HANDLE OpenBaseFolder(const std::wstring& path) {
  return CreateFileW(path.c_str(), READ_CONTROL | FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

void DeleteFolderTree(const std::wstring& folder) {
  if (IsRootOrEmpty(folder)) return;
  const std::wstring root = WithoutTrailingBackslashes(folder);
  const std::size_t slash = root.find_last_of(L'\\');
  if (slash == std::wstring::npos) return;  // only a full path says which folder is meant
  std::wstring parentPath = root.substr(0, slash);
  // "C:" alone would be the current folder of drive C.
  if (IsRootOrEmpty(parentPath)) parentPath += L'\\';
  // The folder above is opened the way the caller named it; from there on every entry is
  // opened relative to an open handle.
  ScopedKernelHandle parent(CreateFileW(parentPath.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!parent.valid()) return;
  DeleteTreeAt(parent.get(), parentPath, root.substr(slash + 1), nullptr, kRealRetryClock.nowMs());
}

// A folder holding only empty sub-folders goes too, sub-folders first: an uninstaller that took
// its shortcuts and files away often leaves its folder skeleton behind, and that holds nothing
// of anyone's. The base is opened once; everything below it goes through handles
// (tree_removal_win32.h), so nothing swapped in along the way is followed.
void RemoveFolderIfEmpty(const std::wstring& folder) {
  if (IsRootOrEmpty(folder)) return;
  const std::wstring root = WithoutTrailingBackslashes(folder);
  const std::size_t slash = root.find_last_of(L'\\');
  if (slash == std::wstring::npos) return;  // only a full path says which folder is meant
  std::wstring basePath = root.substr(0, slash);
  // "C:" alone would be the current folder of drive C.
  if (IsRootOrEmpty(basePath)) basePath += L'\\';
  const FolderServicesCalls& calls = FolderServicesPlatform();
  const ScopedKernelHandle base(OpenBaseFolder(basePath));
  if (!base.valid()) return;
  EntryIdentity identity;
  if (!calls.identifyHandle(base.get(), identity) || !IsFolderAttributes(identity.attributes) ||
      IsLinkAttributes(identity.attributes)) {
    return;
  }
  // A base someone else owns could be opened up to anyone: what is below it is not ours to judge.
  if (!MayRemoveBelowBase(calls.readOwner(base.get()), calls.descriptorsKept())) return;
  RemoveEmptyTreeAt(base.get(), basePath, root.substr(slash + 1));
}

std::wstring ReadFolderBase(HKEY root, const wchar_t* subKey, const wchar_t* valueName,
                            const std::vector<MachineVariable>& variables) {
  std::wstring text;
  if (!ReadRegistryText(root, subKey, valueName, text)) return std::wstring();
  // REG_SZ is expanded too: the shell treats both types in these keys as expandable.
  return MachineFolderBase(text, variables);
}

std::wstring GetProgramFilesFolder() {
  return ReadFolderBase(HKEY_LOCAL_MACHINE, kCurrentVersionKey, kProgramFilesValue, MachineFolderVariables());
}

std::wstring GetCommonProgramsFolder() {
  return ReadFolderBase(HKEY_LOCAL_MACHINE, kUserShellFoldersKey, kCommonProgramsValue, MachineFolderVariables());
}

int IsWow64() {
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  // Looked up at run time: Windows versions that pass the OS check may lack it.
  const FARPROC found = FolderServicesPlatform().findKernel32Export("IsWow64Process");
  if (found == nullptr) return 0;
  const auto isWow64Process = reinterpret_cast<IsWow64ProcessFn>(reinterpret_cast<void*>(found));
  BOOL wow64 = FALSE;
  if (!isWow64Process(GetCurrentProcess(), &wow64)) return 0;
  return wow64 ? 1 : 0;
}

bool IsWindows64Bit() {
#ifdef _WIN64
  return true;  // a 64-bit program runs on nothing else
#else
  return IsWow64() != 0;
#endif
}
