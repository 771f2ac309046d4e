// Folder services: base folders from the registry, tree deletion, the 64-bit check.
#include "folders/folder_services_win32.h"

#include <cwchar>
#include <vector>

#include "folders/folder_paths.h"
#include "folders/tree_removal_win32.h"
#include "retry_clock_win32.h"
#include "scoped_handles_win32.h"

namespace {

constexpr wchar_t kCurrentVersionKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion";
constexpr wchar_t kProgramFilesValue[] = L"ProgramFilesPath";
constexpr wchar_t kUserShellFoldersKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr wchar_t kCommonProgramsValue[] = L"Common Programs";

struct FolderEntry {
  std::wstring path;
  DWORD attributes;
};

bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// The entries of `folder`, "." and ".." left out; false when it cannot be listed. The find
// handle is closed before anything is removed, so no removal runs under an open listing.
bool ListFolder(const std::wstring& folder, std::vector<FolderEntry>& entries) {
  WIN32_FIND_DATAW data;
  ScopedFindHandle find(FindFirstFileW(JoinFolderEntry(folder, L"*.*").c_str(), &data));
  if (!find.valid()) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if (IsDotEntry(data.cFileName)) continue;
    entries.push_back({JoinFolderEntry(folder, data.cFileName), data.dwFileAttributes});
  } while (FindNextFileW(find.get(), &data));
  return GetLastError() == ERROR_NO_MORE_FILES;
}

// The part of `attributes` that SetFileAttributesW takes, with or without read-only.
DWORD SettableAttributes(DWORD attributes, bool readOnly) {
  const DWORD settable = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                         FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;
  const DWORD kept = (attributes & settable) | (readOnly ? FILE_ATTRIBUTE_READONLY : 0);
  return kept == 0 ? FILE_ATTRIBUTE_NORMAL : kept;
}

DWORD WritableAttributes(DWORD attributes) { return SettableAttributes(attributes, false); }

// Removes an empty folder; a read-only one gets its attribute back when it stays.
bool RemoveEmptyFolder(const FolderEntry& folder) {
  const FolderServicesCalls& calls = FolderServicesPlatform();
  const bool readOnly = (folder.attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (readOnly) calls.setFileAttributes(folder.path.c_str(), WritableAttributes(folder.attributes));
  if (calls.removeDirectory(folder.path.c_str())) return true;
  if (readOnly) calls.setFileAttributes(folder.path.c_str(), SettableAttributes(folder.attributes, true));
  return false;
}

std::wstring ExpandedText(const std::wstring& text) {
  DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  // The environment may grow between the two calls; a few rounds settle it.
  for (int round = 0; round < 4 && needed > 0; ++round) {
    std::vector<wchar_t> buffer(needed + 1);
    const DWORD written = ExpandEnvironmentStringsW(text.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (written == 0) return std::wstring();
    if (written <= buffer.size()) return std::wstring(buffer.data());
    needed = written;
  }
  return std::wstring();
}

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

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
// of anyone's. To keep "a file anywhere keeps everything as it is", the whole tree is looked at
// before anything is removed.
void RemoveFolderIfEmpty(const std::wstring& folder) {
  if (IsRootOrEmpty(folder)) return;
  const std::wstring root = WithoutTrailingBackslashes(folder);
  const DWORD attributes = GetFileAttributesW(root.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !IsFolderAttributes(attributes) || IsLinkAttributes(attributes)) return;

  // Parents come before their sub-folders in this list.
  std::vector<FolderEntry> folders{{root, attributes}};
  for (std::size_t i = 0; i < folders.size(); ++i) {
    std::vector<FolderEntry> entries;
    // A folder that cannot be listed may hold anything.
    if (!ListFolder(folders[i].path, entries)) return;
    for (FolderEntry& entry : entries) {
      if (!IsFolderAttributes(entry.attributes) || IsLinkAttributes(entry.attributes)) return;
      folders.push_back(std::move(entry));
    }
  }
  // Sub-folders before parents. One that will not go (something appeared in it) keeps its
  // parents anyway, so stop there.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    if (!RemoveEmptyFolder(*it)) return;
  }
}

std::wstring ReadFolderBase(HKEY root, const wchar_t* subKey, const wchar_t* valueName) {
  ScopedRegistryKey key;
  if (RegOpenKeyExW(root, subKey, 0, KEY_READ, key.receive()) != ERROR_SUCCESS) return std::wstring();
  // The value may change between asking its size and reading it; a few rounds settle it.
  for (int round = 0; round < 4; ++round) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || !IsText(type)) {
      return std::wstring();
    }
    // One more character than the data, since stored text need not end with a terminator.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 2, L'\0');
    DWORD bytes = static_cast<DWORD>((text.size() - 1) * sizeof(wchar_t));
    const LONG status =
        RegQueryValueExW(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS || !IsText(type)) return std::wstring();
    const std::size_t length = wcsnlen(text.data(), bytes / sizeof(wchar_t));
    // REG_SZ is expanded too: the shell treats both types in these keys as expandable.
    return FolderBaseFromText(ExpandedText(std::wstring(text.data(), length)));
  }
  return std::wstring();
}

std::wstring GetProgramFilesFolder() {
  return ReadFolderBase(HKEY_LOCAL_MACHINE, kCurrentVersionKey, kProgramFilesValue);
}

std::wstring GetCommonProgramsFolder() {
  return ReadFolderBase(HKEY_LOCAL_MACHINE, kUserShellFoldersKey, kCommonProgramsValue);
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
