// Removing a folder tree through handles, entry by entry, retrying transient holds.
#include "folders/tree_removal_win32.h"

#include <vector>

#include "folders/folder_calls_win32.h"
#include "folders/folder_paths.h"
#include "support/retry_clock_win32.h"
#include "support/retry_policy.h"
#include "scoped_handles_win32.h"

namespace {

// How a removal ended; a later, worse outcome wins.
enum class Outcome { Gone = 0, Held = 1, Stuck = 2 };

Outcome Worse(Outcome a, Outcome b) { return a > b ? a : b; }

Outcome OutcomeOfError(DWORD error) {
  if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Outcome::Gone;
  return IsTransientHoldError(error) ? Outcome::Held : Outcome::Stuck;
}

struct ListedEntry {
  std::wstring name;
  EntryIdentity listed;
};

// A folder of the walk: open, its entries listed before anything in it is removed.
struct OpenFolder {
  HANDLE handle;
  std::wstring path;
  std::vector<ListedEntry> entries;
  std::size_t next;
  Outcome outcome;
};

bool SameEntry(const EntryIdentity& listed, const EntryIdentity& own) {
  if (IsLinkAttributes(listed.attributes) != IsLinkAttributes(own.attributes)) return false;
  if (IsFolderAttributes(listed.attributes) != IsFolderAttributes(own.attributes)) return false;
  return !listed.fileIdKnown || listed.fileId == own.fileId;
}

// Opens the entry and checks that its handle shows what the listing showed.
Outcome OpenChecked(HANDLE parent, const std::wstring& path, const ListedEntry& entry, HANDLE& opened,
                    EntryIdentity& own) {
  const FolderServicesCalls& calls = FolderServicesPlatform();
  if (calls.beforeOpen) calls.beforeOpen(path);
  const bool folder = IsFolderAttributes(entry.listed.attributes) && !IsLinkAttributes(entry.listed.attributes);
  const ACCESS_MASK access = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | (folder ? FILE_LIST_DIRECTORY : 0);
  // No delete sharing: from here on no one renames, replaces or deletes the entry but us.
  const DWORD error =
      OpenRelative(parent, entry.name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, kNtFileOpen, false, nullptr, opened);
  if (error != ERROR_SUCCESS) return OutcomeOfError(error);
  SetLastError(ERROR_SUCCESS);
  if (!calls.identifyHandle(opened, own)) {
    // Refused for a moment (a scanner's hold shows here too): retried like the open.
    const DWORD identifyError = GetLastError();
    CloseHandle(opened);
    opened = nullptr;
    return IsTransientHoldError(identifyError) ? Outcome::Held : Outcome::Stuck;
  }
  if (!SameEntry(entry.listed, own)) {
    CloseHandle(opened);
    opened = nullptr;
    return Outcome::Stuck;
  }
  return Outcome::Gone;
}

Outcome MarkAndClose(HANDLE entry, const std::wstring& path) {
  const Outcome outcome = OutcomeOfError(FolderServicesPlatform().markForDeletion(entry, path));
  CloseHandle(entry);
  return outcome;
}

void AddListedEntry(void* entries, const std::wstring& name, const EntryIdentity& listed) {
  static_cast<std::vector<ListedEntry>*>(entries)->push_back({name, listed});
}

Outcome ListInto(HANDLE folder, std::vector<ListedEntry>& entries) {
  const DWORD error = ListFolderEntries(folder, AddListedEntry, &entries);
  // An error here leaves the folder's entries, which keep the folder: a listing that cannot be
  // had is held up or stuck like any entry.
  return error == ERROR_SUCCESS ? Outcome::Gone : Worse(Outcome::Held, OutcomeOfError(error));
}

// A read-only file or folder is not deleted: the attribute goes first, through the handle.
void ClearReadOnly(HANDLE entry, const EntryIdentity& own) {
  if (!IsLinkAttributes(own.attributes) && (own.attributes & FILE_ATTRIBUTE_READONLY)) {
    SetHandleAttributes(entry, own.attributes & ~FILE_ATTRIBUTE_READONLY);
  }
}

// Removes one file (read-only ones too) or link.
Outcome RemoveFileOrLink(HANDLE entry, const std::wstring& path, const EntryIdentity& own) {
  ClearReadOnly(entry, own);
  return MarkAndClose(entry, path);
}

// Removes one entry of the folder open at `parent`. A folder is walked depth first with an
// explicit stack (no depth of tree can exhaust the thread's stack); each folder is marked once
// everything in it has gone, and closed only then, so the folders above an entry stay open.
Outcome RemoveEntry(HANDLE parent, const std::wstring& parentPath, const ListedEntry& entry,
                    const EntryIdentity* expected) {
  HANDLE handle = nullptr;
  EntryIdentity own;
  const std::wstring path = JoinFolderEntry(parentPath, entry.name);
  const Outcome opened = OpenChecked(parent, path, entry, handle, own);
  // A known folder that went between the listing and the opening has moved: not gone.
  if (handle == nullptr) return expected != nullptr && opened == Outcome::Gone ? Outcome::Held : opened;
  if (expected != nullptr && (!expected->fileIdKnown || own.fileId != expected->fileId)) {
    CloseHandle(handle);
    return Outcome::Stuck;
  }
  if (IsLinkAttributes(own.attributes) || !IsFolderAttributes(own.attributes)) {
    return RemoveFileOrLink(handle, path, own);
  }

  ClearReadOnly(handle, own);
  std::vector<OpenFolder> open;
  open.push_back({handle, path, {}, 0, Outcome::Gone});
  open.back().outcome = ListInto(handle, open.back().entries);
  Outcome result = Outcome::Gone;
  while (!open.empty()) {
    OpenFolder& top = open.back();
    if (top.next == top.entries.size()) {
      // Everything in it has been dealt with: a folder that still holds something cannot go.
      Outcome folderOutcome = top.outcome;
      if (folderOutcome == Outcome::Gone) {
        folderOutcome = MarkAndClose(top.handle, top.path);
      } else {
        CloseHandle(top.handle);
      }
      open.pop_back();
      if (open.empty()) {
        result = folderOutcome;
      } else {
        open.back().outcome = Worse(open.back().outcome, folderOutcome);
      }
      continue;
    }
    const ListedEntry& child = top.entries[top.next++];
    const std::wstring childPath = JoinFolderEntry(top.path, child.name);
    HANDLE childHandle = nullptr;
    EntryIdentity childOwn;
    const Outcome childOpened = OpenChecked(top.handle, childPath, child, childHandle, childOwn);
    if (childHandle == nullptr) {
      top.outcome = Worse(top.outcome, childOpened);
      continue;
    }
    if (IsLinkAttributes(childOwn.attributes) || !IsFolderAttributes(childOwn.attributes)) {
      top.outcome = Worse(top.outcome, RemoveFileOrLink(childHandle, childPath, childOwn));
      continue;
    }
    ClearReadOnly(childHandle, childOwn);
    OpenFolder sub{childHandle, childPath, {}, 0, Outcome::Gone};
    sub.outcome = ListInto(childHandle, sub.entries);
    open.push_back(std::move(sub));  // `top` is not used after this
  }
  return result;
}

// What FindEntry looks for and what it found so far.
struct EntrySearch {
  const std::wstring& name;
  bool& found;
  ListedEntry& entry;
};

void MatchListedEntry(void* context, const std::wstring& listedName, const EntryIdentity& listed) {
  EntrySearch& search = *static_cast<EntrySearch*>(context);
  if (!search.found && _wcsicmp(listedName.c_str(), search.name.c_str()) == 0) {
    search.found = true;
    search.entry = {listedName, listed};
  }
}

// The entry `name` of the folder open at `parent`, as listed there.
DWORD FindEntry(HANDLE parent, const std::wstring& name, bool& found, ListedEntry& entry) {
  found = false;
  EntrySearch search{name, found, entry};
  return ListFolderEntries(parent, MatchListedEntry, &search);
}

// A folder of an empty-tree walk: open, with what its parent's listing showed of it, its own
// listing, and the next entry of that to go into. The folders above it are open too.
struct WalkedFolder {
  HANDLE handle;
  HANDLE parent;  // held by the walk (or the caller, for the top)
  std::wstring name;
  std::wstring path;
  EntryIdentity own;
  std::vector<ListedEntry> entries;
  std::size_t next;
};

// The walk's open folders, closed on every way out.
class WalkedFolders {
 public:
  WalkedFolders() = default;
  WalkedFolders(const WalkedFolders&) = delete;
  WalkedFolders& operator=(const WalkedFolders&) = delete;
  ~WalkedFolders() {
    for (WalkedFolder& folder : stack) CloseHandle(folder.handle);
  }
  std::vector<WalkedFolder> stack;
};

// Opens a listed sub-folder (no link) and lists it; false when it is not the folder that was
// listed, cannot be listed, or holds anything but folders.
bool EnterListedFolder(HANDLE parent, const std::wstring& parentPath, const ListedEntry& entry,
                       WalkedFolders& walk) {
  if (!IsFolderAttributes(entry.listed.attributes) || IsLinkAttributes(entry.listed.attributes)) return false;
  WalkedFolder folder{nullptr, parent, entry.name, JoinFolderEntry(parentPath, entry.name), {}, {}, 0};
  OpenChecked(parent, folder.path, entry, folder.handle, folder.own);
  if (folder.handle == nullptr) return false;
  walk.stack.push_back(folder);
  if (ListInto(folder.handle, walk.stack.back().entries) != Outcome::Gone) return false;
  for (const ListedEntry& child : walk.stack.back().entries) {
    if (!IsFolderAttributes(child.listed.attributes) || IsLinkAttributes(child.listed.attributes)) return false;
  }
  return true;
}

// Whether the walked folder holds nothing now. Listed through a handle of its own: Wine answers
// a handle's later listings from what it read at its first.
bool IsEmptyNow(const WalkedFolder& folder) {
  HANDLE opened = nullptr;
  if (OpenRelative(folder.parent, folder.name, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kNtFileOpen, true, nullptr,
                   opened) != ERROR_SUCCESS) {
    return false;
  }
  const ScopedKernelHandle fresh(opened);
  EntryIdentity identity;
  if (!FolderServicesPlatform().identifyHandle(fresh.get(), identity) || !SameEntry(folder.own, identity)) return false;
  std::vector<ListedEntry> entries;
  return ListFolderEntries(fresh.get(), AddListedEntry, &entries) == ERROR_SUCCESS && entries.empty();
}

// Marks the walked folder, found empty, for deletion; it goes as its handle closes.
bool RemoveWalkedFolder(const WalkedFolder& folder) {
  if (!IsEmptyNow(folder)) return false;
  ClearReadOnly(folder.handle, folder.own);
  if (FolderServicesPlatform().markForDeletion(folder.handle, folder.path) == ERROR_SUCCESS) return true;
  if (folder.own.attributes & FILE_ATTRIBUTE_READONLY) SetHandleAttributes(folder.handle, folder.own.attributes);
  return false;
}

// Walks the folder `top` of the folder open at `parent` depth first, with an explicit stack (no
// depth of tree can exhaust the thread's stack), holding the folders above the one it is in:
// every entry must be a folder, no link, and what its parent's listing showed. With `remove`,
// each folder goes once everything in it has gone. False at the first entry that is not so, or
// the first folder that will not go; nothing further is touched.
bool WalkEmptyTree(HANDLE parent, const std::wstring& parentPath, const ListedEntry& top, bool remove) {
  WalkedFolders walk;
  if (!EnterListedFolder(parent, parentPath, top, walk)) return false;
  while (!walk.stack.empty()) {
    WalkedFolder& current = walk.stack.back();
    if (current.next < current.entries.size()) {
      const ListedEntry child = current.entries[current.next++];
      const HANDLE handle = current.handle;
      const std::wstring path = current.path;  // `current` is not used after the push
      if (!EnterListedFolder(handle, path, child, walk)) return false;
      continue;
    }
    if (remove && !RemoveWalkedFolder(current)) return false;
    CloseHandle(current.handle);
    walk.stack.pop_back();
  }
  return true;
}

}  // namespace

bool DeleteTreeAt(HANDLE parent, const std::wstring& parentPath, const std::wstring& name,
                  const EntryIdentity* expected, std::uint32_t boundStartMs) {
  bool removing = false;
  return RetryWithBackoffSince(kTransientHoldRetry, kRealRetryClock, boundStartMs, [&] {
    bool found = false;
    ListedEntry entry;
    const DWORD error = FindEntry(parent, name, found, entry);
    if (error != ERROR_SUCCESS) return IsTransientHoldError(error) ? AttemptResult::Held : AttemptResult::Failed;
    // A known folder missing before anything was removed has been moved away for a moment
    // (its hold was just given up): look for it again.
    if (!found) return expected != nullptr && !removing ? AttemptResult::Held : AttemptResult::Done;
    if (!IsFolderAttributes(entry.listed.attributes)) return AttemptResult::Failed;
    const Outcome outcome = RemoveEntry(parent, parentPath, entry, expected);
    if (outcome == Outcome::Gone) removing = true;
    if (outcome == Outcome::Stuck) return AttemptResult::Failed;
    if (outcome == Outcome::Held) return AttemptResult::Held;
    // Marked for deletion; it has gone unless someone else still has it open.
    if (FindEntry(parent, name, found, entry) == ERROR_SUCCESS && !found) return AttemptResult::Done;
    return AttemptResult::Held;
  });
}

bool DeleteContentsAt(HANDLE folder, const std::wstring& folderPath, std::uint32_t boundStartMs) {
  return RetryWithBackoffSince(kTransientHoldRetry, kRealRetryClock, boundStartMs, [&] {
    std::vector<ListedEntry> entries;
    const Outcome listed = ListInto(folder, entries);
    if (listed != Outcome::Gone) return listed == Outcome::Held ? AttemptResult::Held : AttemptResult::Failed;
    if (entries.empty()) return AttemptResult::Done;
    Outcome outcome = Outcome::Gone;
    for (const ListedEntry& entry : entries) outcome = Worse(outcome, RemoveEntry(folder, folderPath, entry, nullptr));
    if (outcome == Outcome::Stuck) return AttemptResult::Failed;
    if (outcome == Outcome::Held) return AttemptResult::Held;
    // Everything was marked; what someone else still has open lingers until they close it.
    entries.clear();
    if (ListInto(folder, entries) == Outcome::Gone && entries.empty()) return AttemptResult::Done;
    return AttemptResult::Held;
  });
}

DWORD MoveEntryAside(HANDLE parent, const std::wstring& parentPath, const std::wstring& name,
                     const std::wstring& newName) {
  bool found = false;
  ListedEntry entry;
  const DWORD listError = FindEntry(parent, name, found, entry);
  if (listError != ERROR_SUCCESS) return listError;
  if (!found) return ERROR_FILE_NOT_FOUND;
  HANDLE handle = nullptr;
  EntryIdentity own;
  const std::wstring path = JoinFolderEntry(parentPath, entry.name);
  const FolderServicesCalls& calls = FolderServicesPlatform();
  if (calls.beforeOpen) calls.beforeOpen(path);
  const DWORD openError = OpenRelative(parent, entry.name, DELETE | FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, kNtFileOpen, false, nullptr, handle);
  if (openError != ERROR_SUCCESS) return openError;
  ScopedKernelHandle opened(handle);
  if (!calls.identifyHandle(handle, own) || !SameEntry(entry.listed, own)) return ERROR_NOT_SUPPORTED;
  const DWORD error = RenameThroughHandle(handle, parent, newName);
  return error == ERROR_FILE_EXISTS ? ERROR_ALREADY_EXISTS : error;
}

bool RemoveEmptyTreeAt(HANDLE parent, const std::wstring& parentPath, const std::wstring& name) {
  bool found = false;
  ListedEntry top;
  if (FindEntry(parent, name, found, top) != ERROR_SUCCESS || !found) return false;
  // Everything is looked at first: a file or link anywhere keeps the whole tree. The removal
  // then checks every entry again as it goes.
  return WalkEmptyTree(parent, parentPath, top, false) && WalkEmptyTree(parent, parentPath, top, true);
}
