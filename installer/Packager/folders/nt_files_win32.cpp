// Handle-relative opens, listings and deletion marks through ntdll, found at run time.
#include "folders/nt_files_win32.h"

#include <cstddef>
#include <vector>

#include "support/system_lookup_win32.h"

namespace {

// The native structures, declared here: the SDK's are guarded by newer system versions or
// missing from the user-mode headers.
struct NtUnicodeString {
  // Both lengths count bytes, not characters, and the text needs no terminator.
  USHORT Length;
  USHORT MaximumLength;
  PWSTR Buffer;
};
// ntdll reads this by position, so the order and the types of the fields must stay. RootDirectory
// is the open folder that ObjectName is resolved from, which is what makes an open relative to a
// handle.
struct NtObjectAttributes {
  ULONG Length;
  HANDLE RootDirectory;
  NtUnicodeString* ObjectName;
  ULONG Attributes;
  PVOID SecurityDescriptor;
  PVOID SecurityQualityOfService;
};
// The native calls need a block to write to, but the code here takes each outcome from the
// returned status instead.
struct NtIoStatusBlock {
  union {
    LONG Status;
    PVOID Pointer;
  };
  ULONG_PTR Information;
};
struct NtFileBasicInformation {
  LARGE_INTEGER CreationTime;
  LARGE_INTEGER LastAccessTime;
  LARGE_INTEGER LastWriteTime;
  LARGE_INTEGER ChangeTime;
  ULONG FileAttributes;
};
// A header with a tail: FileName is just the first character of a name that runs on past the
// structure, so the memory for it must be allocated larger than sizeof.
struct NtFileRenameInformation {
  BOOLEAN ReplaceIfExists;
  HANDLE RootDirectory;
  ULONG FileNameLength;
  WCHAR FileName[1];
};
struct NtFileDispositionInformation {
  BOOLEAN DeleteFile;
};
// FileBothDirectoryInformation (3) and FileIdBothDirectoryInformation (37): the same start;
// the first has the name right after the short name, the second the file id (aligned) first.
struct NtDirectoryEntryStart {
  // Distance in bytes from the start of this entry to the start of the next; 0 in the last entry
  // of a buffer.
  ULONG NextEntryOffset;
  ULONG FileIndex;
  LARGE_INTEGER CreationTime;
  LARGE_INTEGER LastAccessTime;
  LARGE_INTEGER LastWriteTime;
  LARGE_INTEGER ChangeTime;
  LARGE_INTEGER EndOfFile;
  LARGE_INTEGER AllocationSize;
  ULONG FileAttributes;
  // In bytes; the name itself is not terminated, so this is the only mark of its end.
  ULONG FileNameLength;
  ULONG EaSize;
  CCHAR ShortNameLength;
  WCHAR ShortName[12];
};
struct NtFileIdBothDirInformation {
  NtDirectoryEntryStart start;
  LARGE_INTEGER FileId;
  WCHAR FileName[1];
};
// ListFolderEntries reads the system's buffer through these structures, so a changed field or
// packing would make it take names and ids from the wrong place. These checks stop the build
// instead.
static_assert(offsetof(NtDirectoryEntryStart, ShortName) == 70, "directory entry layout");
static_assert(offsetof(NtFileIdBothDirInformation, FileId) == 96, "directory entry layout");
static_assert(offsetof(NtFileIdBothDirInformation, FileName) == 104, "directory entry layout");

constexpr ULONG kObjCaseInsensitive = 0x40;
constexpr ULONG kFileDirectoryFile = 0x00000001;
constexpr ULONG kFileSynchronousIoNonAlert = 0x00000020;
constexpr ULONG kFileWriteThrough = 0x00000002;
constexpr ULONG kFileNonDirectoryFile = 0x00000040;
constexpr ULONG kFileOpenReparsePoint = 0x00200000;
constexpr ULONG kFileBothDirectoryInformation = 3;
constexpr ULONG kFileBasicInformation = 4;
constexpr ULONG kFileRenameInformation = 10;
constexpr ULONG kFileDispositionInformation = 13;
constexpr ULONG kFileIdBothDirectoryInformation = 37;
// Volume classes are numbered apart from file classes, so this 4 does not clash with
// kFileBasicInformation; each set goes with its own query function.
constexpr ULONG kFileFsDeviceInformation = 4;
constexpr ULONG kFileFsAttributeInformation = 5;
constexpr ULONG kFileRemoteDevice = 0x00000010;
constexpr ULONG kFilePersistentAcls = 0x00000008;
// Negative as a LONG although it only ends a listing, so it must be tested before the general
// check for a status below 0.
constexpr LONG kStatusNoMoreFiles = static_cast<LONG>(0x80000006);
constexpr LONG kStatusNoSuchFile = static_cast<LONG>(0xC000000F);
// This status and the next two are taken as a sign that the system or file system cannot list with
// file ids; ListFolderEntries then asks for the older class.
constexpr LONG kStatusInvalidInfoClass = static_cast<LONG>(0xC0000003);
constexpr LONG kStatusNotImplemented = static_cast<LONG>(0xC0000002);
constexpr LONG kStatusInvalidParameter = static_cast<LONG>(0xC000000D);

using NtCreateFileFn = LONG(NTAPI*)(PHANDLE, ACCESS_MASK, NtObjectAttributes*, NtIoStatusBlock*, PLARGE_INTEGER,
                                    ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using NtQueryDirectoryFileFn = LONG(NTAPI*)(HANDLE, HANDLE, PVOID, PVOID, NtIoStatusBlock*, PVOID, ULONG, ULONG,
                                            BOOLEAN, NtUnicodeString*, BOOLEAN);
using NtSetInformationFileFn = LONG(NTAPI*)(HANDLE, NtIoStatusBlock*, PVOID, ULONG, ULONG);
using NtQueryVolumeInformationFileFn = LONG(NTAPI*)(HANDLE, NtIoStatusBlock*, PVOID, ULONG, ULONG);
using RtlNtStatusToDosErrorFn = ULONG(NTAPI*)(LONG);

// A member stays null when ntdll lacks the function, so each user tests the one it needs before
// calling it.
struct NtCalls {
  NtCreateFileFn createFile = nullptr;
  NtQueryDirectoryFileFn queryDirectoryFile = nullptr;
  NtSetInformationFileFn setInformationFile = nullptr;
  NtQueryVolumeInformationFileFn queryVolumeInformationFile = nullptr;
  RtlNtStatusToDosErrorFn statusToError = nullptr;
};

// The lookup runs once, at the first use, and its outcome is kept for the life of the process,
// missing functions included.
const NtCalls& Nt() {
  static const NtCalls calls = [] {
    NtCalls found;
    found.createFile = FindSystemFunction<NtCreateFileFn>(kNtdll, "NtCreateFile");
    found.queryDirectoryFile = FindSystemFunction<NtQueryDirectoryFileFn>(kNtdll, "NtQueryDirectoryFile");
    found.setInformationFile = FindSystemFunction<NtSetInformationFileFn>(kNtdll, "NtSetInformationFile");
    found.queryVolumeInformationFile =
        FindSystemFunction<NtQueryVolumeInformationFileFn>(kNtdll, "NtQueryVolumeInformationFile");
    found.statusToError = FindSystemFunction<RtlNtStatusToDosErrorFn>(kNtdll, "RtlNtStatusToDosError");
    return found;
  }();
  return calls;
}

DWORD ErrorOf(LONG status) {
  // Statuses from 0 up are successes, including the informational ones; warnings and errors have
  // the top bit set and are negative.
  if (status >= 0) return ERROR_SUCCESS;
  // Without the translator a failure still gives a nonzero code, so it cannot pass for success.
  if (Nt().statusToError == nullptr) return ERROR_GEN_FAILURE;
  return Nt().statusToError(status);
}

// A counted string over `text`, which must outlive it; false when it is too long for one.
bool CountedString(const std::wstring& text, NtUnicodeString& counted) {
  const std::size_t bytes = text.size() * sizeof(wchar_t);
  // The lengths are 16 bits wide and a longer text would wrap in the casts below. The limit of
  // 65532 bytes is 32766 characters of two bytes.
  if (bytes > 0xFFFC) return false;
  counted.Length = static_cast<USHORT>(bytes);
  counted.MaximumLength = static_cast<USHORT>(bytes);
  // The structure has no const pointer; the text is only passed in as a name to look up.
  counted.Buffer = const_cast<PWSTR>(text.c_str());
  return true;
}

// The length is compared before the characters, since the name has no terminator and name[1]
// exists only when there are 4 bytes. A name such as ".a" is also 4 bytes long and is not matched.
bool IsDotName(const WCHAR* name, ULONG bytes) {
  return (bytes == 2 && name[0] == L'.') || (bytes == 4 && name[0] == L'.' && name[1] == L'.');
}


// Opens or creates `name` below `parent` with the given create options; never follows a link
// at the name itself. No backup intent: the access lists hold even for a token with backup or
// restore privileges enabled.
DWORD CreateRelative(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition,
                     ULONG options, PSECURITY_DESCRIPTOR security, HANDLE& opened) {
  // Set first, so the caller holds null after every failing return and has nothing to close.
  opened = nullptr;
  if (Nt().createFile == nullptr) return ERROR_PROC_NOT_FOUND;
  // A name with a separator would reach below the entry, an empty one the folder itself.
  if (name.empty() || name.find_first_of(L"\\/") != std::wstring::npos) return ERROR_INVALID_NAME;
  NtUnicodeString objectName;
  if (!CountedString(name, objectName)) return ERROR_FILENAME_EXCED_RANGE;
  // The name is looked up from the open parent, not from a path, so renaming or replacing a folder
  // higher up cannot lead the open elsewhere.
  NtObjectAttributes attributes = {sizeof attributes, parent, &objectName, kObjCaseInsensitive, security, nullptr};
  NtIoStatusBlock io = {};
  HANDLE handle = nullptr;
  // Synchronous handles need SYNCHRONIZE in the access, so it is added for every caller. The
  // synchronous option also makes later calls finish before they return, which lets them use
  // status blocks and buffers on the stack. The reparse option opens a link itself, not its
  // target.
  const LONG status = Nt().createFile(&handle, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                                     share, disposition, options | kFileOpenReparsePoint | kFileSynchronousIoNonAlert,
                                     nullptr, 0);
  if (status < 0) return ErrorOf(status);
  opened = handle;
  return ERROR_SUCCESS;
}

}  // namespace

// Asks for the whole Nt() table, so a caller can find out before it starts whether the operations
// built on it are available.
bool NtFileCallsPresent() {
  const NtCalls& calls = Nt();
  return calls.createFile != nullptr && calls.queryDirectoryFile != nullptr && calls.setInformationFile != nullptr &&
         calls.queryVolumeInformationFile != nullptr && calls.statusToError != nullptr;
}

// With `directory` set, a file at that name makes the open fail. Without it nothing is demanded,
// and a file or a folder may be opened. The caller owns the handle it receives.
DWORD OpenRelative(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition,
                   bool directory, PSECURITY_DESCRIPTOR security, HANDLE& opened) {
  return CreateRelative(parent, name, access, share, disposition, directory ? kFileDirectoryFile : 0, security,
                        opened);
}

// Share mode 0 keeps others from opening the file for reading, writing or deletion while the
// returned handle is open. Write-through makes writes go on to the disk without waiting in the
// cache.
DWORD CreateFileRelative(HANDLE parent, const std::wstring& name, HANDLE& created) {
  return CreateRelative(parent, name, FILE_GENERIC_WRITE, 0, kNtFileCreate, kFileNonDirectoryFile | kFileWriteThrough,
                        nullptr, created);
}

DWORD QueryVolumeTraits(HANDLE entry, VolumeTraits& traits) {
  if (Nt().queryVolumeInformationFile == nullptr) return ERROR_PROC_NOT_FOUND;
  // FileFsDeviceInformation: device type, characteristics. FileFsAttributeInformation: the
  // file system's flags first; its name follows and is not needed, so the buffer may be short.
  ULONG device[2] = {};
  NtIoStatusBlock io = {};
  LONG status = Nt().queryVolumeInformationFile(entry, &io, device, sizeof device, kFileFsDeviceInformation);
  if (status < 0) return ErrorOf(status);
  ULONG attributes[64] = {};
  status = Nt().queryVolumeInformationFile(entry, &io, attributes, sizeof attributes, kFileFsAttributeInformation);
  if (status < 0) return ErrorOf(status);
  // Both queries have succeeded by now; on an earlier return `traits` keeps what the caller had in
  // it.
  traits.remote = (device[1] & kFileRemoteDevice) != 0;
  traits.persistentAccessLists = (attributes[0] & kFilePersistentAcls) != 0;
  return ERROR_SUCCESS;
}

// The visitor runs while the listing is still going on, one buffer at a time. An error can
// therefore follow after some entries were already visited, and only ERROR_SUCCESS means the
// visitor saw the listing to its end.
DWORD ListFolderEntries(HANDLE folder, FolderEntryVisitor visit, void* context) {
  if (Nt().queryDirectoryFile == nullptr) return ERROR_PROC_NOT_FOUND;
  // Lists with file ids where the system has them (from Windows XP on), else without.
  ULONG infoClass = kFileIdBothDirectoryInformation;
  std::vector<ULONGLONG> buffer(8192);  // 64 KiB, aligned for the entries
  // Makes the first request restart the scan, so a handle that was listed before starts from the
  // beginning again. Later requests carry on from where the last one stopped.
  bool first = true;
  for (;;) {
    NtIoStatusBlock io = {};
    const LONG status =
        Nt().queryDirectoryFile(folder, nullptr, nullptr, nullptr, &io, buffer.data(),
                                static_cast<ULONG>(buffer.size() * sizeof(ULONGLONG)), infoClass, FALSE,
                                nullptr, first ? TRUE : FALSE);
    // The change of class happens only before anything was listed, so no entry is visited twice.
    // It happens once: after it infoClass no longer matches, and the same status is returned as an
    // error.
    if (first && infoClass == kFileIdBothDirectoryInformation &&
        (status == kStatusInvalidInfoClass || status == kStatusNotImplemented || status == kStatusInvalidParameter)) {
      infoClass = kFileBothDirectoryInformation;
      continue;
    }
    // An empty listing may be reported as "no such file" on the first request; later on that
    // status counts as a failure.
    if (status == kStatusNoMoreFiles || (first && status == kStatusNoSuchFile)) return ERROR_SUCCESS;
    if (status < 0) return ErrorOf(status);
    first = false;
    const BYTE* at = reinterpret_cast<const BYTE*>(buffer.data());
    for (;;) {
      const auto* entry = reinterpret_cast<const NtDirectoryEntryStart*>(at);
      EntryIdentity listed;
      listed.attributes = entry->FileAttributes;
      const WCHAR* fileName;
      if (infoClass == kFileIdBothDirectoryInformation) {
        const auto* withId = reinterpret_cast<const NtFileIdBothDirInformation*>(at);
        listed.fileId = static_cast<std::uint64_t>(withId->FileId.QuadPart);
        // Some file systems list no id (0): then the handle's kind alone must match.
        listed.fileIdKnown = listed.fileId != 0;
        fileName = withId->FileName;
      } else {
        // The name starts at 70 + 24 = 94, right after the short name. The size of the structure
        // would not do: it is padded to 96 for alignment and would skip the first character.
        fileName = reinterpret_cast<const WCHAR*>(at + offsetof(NtDirectoryEntryStart, ShortName) +
                                                  sizeof entry->ShortName);
      }
      // The folder itself and its parent are left out, or a walk going down through the entries
      // would loop or climb out of its tree.
      if (!IsDotName(fileName, entry->FileNameLength)) {
        // The name is copied by its length, so the visitor's string does not depend on the buffer,
        // which the next request overwrites.
        visit(context, std::wstring(fileName, entry->FileNameLength / sizeof(WCHAR)), listed);
      }
      // Ends this buffer only; the outer loop asks for more until the system reports the end.
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
}

bool IdentifyHandle(HANDLE entry, EntryIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(entry, &info)) return false;
  identity.attributes = info.dwFileAttributes;
  // The two halves form one 64-bit id: high 1 and low 5 give 0x100000005.
  identity.fileId = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.fileIdKnown = true;
  return true;
}

// The mark belongs to the open file or folder, not to a path, so a rename in between does not move
// it to another entry. The handle needs DELETE access, a folder must be empty, and the entry goes
// away once its handles are closed.
DWORD MarkForDeletion(HANDLE entry) {
  if (Nt().setInformationFile == nullptr) return ERROR_PROC_NOT_FOUND;
  NtFileDispositionInformation disposition = {TRUE};
  NtIoStatusBlock io = {};
  return ErrorOf(Nt().setInformationFile(entry, &io, &disposition, sizeof disposition, kFileDispositionInformation));
}

DWORD SetHandleAttributes(HANDLE entry, DWORD attributes) {
  if (Nt().setInformationFile == nullptr) return ERROR_PROC_NOT_FOUND;
  NtFileBasicInformation basic = {};  // zero times: left as they are
  // Zero would mean "leave the attributes alone", so clearing the last flag has to be asked for as
  // NORMAL. A file that was only read-only (0x1) gives 0 once that bit is removed and arrives here
  // that way.
  basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  NtIoStatusBlock io = {};
  return ErrorOf(Nt().setInformationFile(entry, &io, &basic, sizeof basic, kFileBasicInformation));
}

DWORD RenameThroughHandle(HANDLE entry, HANDLE newParent, const std::wstring& newName) {
  if (Nt().setInformationFile == nullptr) return ERROR_PROC_NOT_FOUND;
  // The same rule as in CreateRelative: the new name must be a direct child of newParent.
  if (newName.empty() || newName.find_first_of(L"\\/") != std::wstring::npos) return ERROR_INVALID_NAME;
  const std::size_t nameBytes = newName.size() * sizeof(wchar_t);
  // Whole 8-byte units keep the structure aligned, and the extra one makes up for the division
  // rounding down. In a 64-bit build a 5-character name gives (24 + 10) / 8 + 1 = 5 units, 40
  // bytes for the 34 asked for.
  std::vector<ULONGLONG> buffer((sizeof(NtFileRenameInformation) + nameBytes) / sizeof(ULONGLONG) + 1);
  auto* rename = reinterpret_cast<NtFileRenameInformation*>(buffer.data());
  // An entry already at the new name is kept, and the rename fails instead.
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = newParent;
  rename->FileNameLength = static_cast<ULONG>(nameBytes);
  // Copies no terminator; FileNameLength tells the system where the name ends, and the spare bytes
  // of the buffer are not part of it.
  newName.copy(rename->FileName, newName.size());
  NtIoStatusBlock io = {};
  return ErrorOf(Nt().setInformationFile(entry, &io, rename, static_cast<ULONG>(buffer.size() * sizeof(ULONGLONG)),
                                         kFileRenameInformation));
}

namespace {

struct NtFileInternalInformation {
  LARGE_INTEGER IndexNumber;
};
constexpr ULONG kFileInternalInformation = 6;

using NtQueryInformationFileFn = LONG(NTAPI*)(HANDLE, NtIoStatusBlock*, PVOID, ULONG, ULONG);

// Kept apart from Nt(), so NtFileCallsPresent does not cover it; IdentifyOpenEntry tests the
// pointer itself.
NtQueryInformationFileFn QueryInformationFile() {
  static const auto query = FindSystemFunction<NtQueryInformationFileFn>(kNtdll, "NtQueryInformationFile");
  return query;
}

}  // namespace

bool IdentifyOpenEntry(HANDLE entry, EntryIdentity& identity) {
  const NtQueryInformationFileFn query = QueryInformationFile();
  if (query == nullptr) return false;
  NtFileBasicInformation basic = {};
  NtFileInternalInformation internal = {};
  NtIoStatusBlock io = {};
  // The error is left for the caller, which retries one that passes.
  LONG status = query(entry, &io, &basic, sizeof basic, kFileBasicInformation);
  // Runs only after the first query succeeded, so `status` holds the first failure when there is
  // one.
  if (status >= 0) status = query(entry, &io, &internal, sizeof internal, kFileInternalInformation);
  if (status < 0) {
    // Native calls return their status and need not set the thread's last error, so it is
    // translated and stored here for callers that read GetLastError.
    SetLastError(ErrorOf(status));
    return false;
  }
  // Written only when both queries succeeded, so attributes and id come from the same open entry
  // and a failure leaves `identity` as it was.
  identity.attributes = basic.FileAttributes;
  identity.fileId = static_cast<std::uint64_t>(internal.IndexNumber.QuadPart);
  identity.fileIdKnown = true;
  return true;
}
