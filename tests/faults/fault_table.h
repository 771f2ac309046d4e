// The calls the fault plan intercepts in the launcher, how each one reports a failure, and the
// errors the real system gives for it. Read by the library that faults the calls
// (fault_plan_dll.cpp) and by the runner that chooses the errors (fault_runner.cpp).
//
// Where: every import of the launcher's own module whose name is in this table (its import
// address table is rewritten), and every run-time lookup (GetProcAddress from the launcher's
// module) of a name in this table: the lookup returns the intercepting function instead.
// Imports and lookups that are not here are on the allow-list of calls that cannot fail on a
// valid argument (fault_allowed_calls.h), each with its reason. A row that the C runtime linked
// into the launcher calls as well is faulted wherever the launcher's own code calls it; only a call
// the symbols show to come from the runtime function that list names is not. The counting run compares what
// the launcher imports (by name or by ordinal) and looks up with the two lists and fails on a
// call that is on neither.
//
// How a call fails (the `how` column):
//   FalseLastError     returns FALSE (0), error through SetLastError
//   NullLastError      returns NULL (0), error through SetLastError
//   InvalidLastError   returns INVALID_HANDLE_VALUE / INVALID_FILE_ATTRIBUTES (all bits set),
//                      error through SetLastError
//   WaitFailed         returns WAIT_FAILED, error through SetLastError
//   ReturnsError       returns the error itself (registry: a Win32 code; ntdll: an NTSTATUS)
//   NullErrno          returns NULL (or a count of 0), errno set (the C runtime: allocation,
//                      opening a stream, fwrite; a stream's error indicator is set too)
//   MinusOneErrno      returns -1 (EOF), errno set; a stream's error indicator is set too
//   ClosedMinusOneErrno  closes for real, then returns -1 (EOF) with errno set: fclose, which
//                      releases the stream whether or not its last write reached the disk
// The pseudo-error SHORT_WRITE makes WriteFile (or NtWriteFile) write the first half of what it
// was given and report success with that count: the short write a full disk gives midway.
//
// The sampled sweep gives every call site every error of its row (fault_positions.h); the full
// sweep gives a site's calls the row's errors in turn.
#pragma once

#include <windows.h>

// Errors that are not Win32 or NTSTATUS codes.
#define FAULT_SHORT_WRITE 0xFFFF0001u
#define FAULT_ENOMEM 12u  // errno values
#define FAULT_EMFILE 24u
#define FAULT_ENOSPC 28u
#define FAULT_EIO 5u
#define FAULT_EINVAL 22u

// NTSTATUS values, as the SDK's ntstatus.h spells them (not included beside windows.h).
#define FAULT_STATUS_ACCESS_DENIED 0xC0000022u
#define FAULT_STATUS_DISK_FULL 0xC000007Fu
#define FAULT_STATUS_SHARING_VIOLATION 0xC0000043u
#define FAULT_STATUS_OBJECT_NAME_NOT_FOUND 0xC0000034u
#define FAULT_STATUS_INSUFFICIENT_RESOURCES 0xC000009Au
#define FAULT_STATUS_DIRECTORY_NOT_EMPTY 0xC0000101u
#define FAULT_STATUS_CANNOT_DELETE 0xC0000121u

#define FAULT_E(code) {static_cast<unsigned>(code), #code}

// X(name, module, how, errors...): `module` is the DLL the launcher imports it from or looks it
// up in (lower case, for the import table's names in any case).
#define FAULT_TABLE(X)                                                                            \
  /* files and folders */                                                                        \
  X(CreateFileW, "kernel32.dll", InvalidLastError, FAULT_E(ERROR_ACCESS_DENIED),                 \
    FAULT_E(ERROR_SHARING_VIOLATION), FAULT_E(ERROR_DISK_FULL), FAULT_E(ERROR_PATH_NOT_FOUND))    \
  X(WriteFile, "kernel32.dll", FalseLastError, FAULT_E(ERROR_DISK_FULL),                         \
    FAULT_E(FAULT_SHORT_WRITE), FAULT_E(ERROR_ACCESS_DENIED), FAULT_E(ERROR_LOCK_VIOLATION))      \
  X(CreateDirectoryW, "kernel32.dll", FalseLastError, FAULT_E(ERROR_ACCESS_DENIED),              \
    FAULT_E(ERROR_DISK_FULL), FAULT_E(ERROR_PATH_NOT_FOUND))                                      \
  X(RemoveDirectoryW, "kernel32.dll", FalseLastError, FAULT_E(ERROR_SHARING_VIOLATION),          \
    FAULT_E(ERROR_ACCESS_DENIED), FAULT_E(ERROR_DIR_NOT_EMPTY))                                   \
  X(DeleteFileW, "kernel32.dll", FalseLastError, FAULT_E(ERROR_SHARING_VIOLATION),               \
    FAULT_E(ERROR_ACCESS_DENIED))                                                                 \
  X(SetFileAttributesW, "kernel32.dll", FalseLastError, FAULT_E(ERROR_ACCESS_DENIED),            \
    FAULT_E(ERROR_SHARING_VIOLATION))                                                             \
  X(GetFileAttributesW, "kernel32.dll", InvalidLastError, FAULT_E(ERROR_ACCESS_DENIED),          \
    FAULT_E(ERROR_FILE_NOT_FOUND))                                                                \
  X(GetFileInformationByHandle, "kernel32.dll", FalseLastError, FAULT_E(ERROR_ACCESS_DENIED))    \
  X(GetFileInformationByHandleEx, "kernel32.dll", FalseLastError, FAULT_E(ERROR_ACCESS_DENIED))  \
  X(SetFileInformationByHandle, "kernel32.dll", FalseLastError, FAULT_E(ERROR_ACCESS_DENIED),    \
    FAULT_E(ERROR_SHARING_VIOLATION))                                                             \
  X(GetFinalPathNameByHandleW, "kernel32.dll", NullLastError, FAULT_E(ERROR_ACCESS_DENIED),      \
    FAULT_E(ERROR_NOT_ENOUGH_MEMORY))                                                             \
  X(FindFirstFileW, "kernel32.dll", InvalidLastError, FAULT_E(ERROR_ACCESS_DENIED),              \
    FAULT_E(ERROR_PATH_NOT_FOUND))                                                                \
  X(FindNextFileW, "kernel32.dll", FalseLastError, FAULT_E(ERROR_ACCESS_DENIED))                 \
  X(GetTempPathW, "kernel32.dll", NullLastError, FAULT_E(ERROR_ENVVAR_NOT_FOUND))                \
  X(GetTempPath2W, "kernel32.dll", NullLastError, FAULT_E(ERROR_ENVVAR_NOT_FOUND))               \
  X(GetWindowsDirectoryW, "kernel32.dll", NullLastError, FAULT_E(ERROR_NOT_ENOUGH_MEMORY))       \
  X(GetSystemWindowsDirectoryW, "kernel32.dll", NullLastError, FAULT_E(ERROR_NOT_ENOUGH_MEMORY)) \
  X(GetFullPathNameW, "kernel32.dll", NullLastError, FAULT_E(ERROR_NOT_ENOUGH_MEMORY),           \
    FAULT_E(ERROR_FILENAME_EXCED_RANGE))                                                          \
  X(ExpandEnvironmentStringsW, "kernel32.dll", NullLastError, FAULT_E(ERROR_NOT_ENOUGH_MEMORY))  \
  X(GetSystemDirectoryW, "kernel32.dll", NullLastError, FAULT_E(ERROR_NOT_ENOUGH_MEMORY))        \
  X(SetCurrentDirectoryW, "kernel32.dll", FalseLastError, FAULT_E(ERROR_ACCESS_DENIED),          \
    FAULT_E(ERROR_PATH_NOT_FOUND))                                                                \
  X(GetCurrentDirectoryW, "kernel32.dll", NullLastError, FAULT_E(ERROR_NOT_ENOUGH_MEMORY))       \
  X(GetEnvironmentVariableW, "kernel32.dll", NullLastError, FAULT_E(ERROR_ENVVAR_NOT_FOUND))     \
  X(SetEnvironmentVariableW, "kernel32.dll", FalseLastError, FAULT_E(ERROR_NOT_ENOUGH_MEMORY))   \
  X(GetEnvironmentStringsW, "kernel32.dll", NullLastError, FAULT_E(ERROR_NOT_ENOUGH_MEMORY))    \
  /* resources and strings */                                                                    \
  X(FindResourceW, "kernel32.dll", NullLastError, FAULT_E(ERROR_RESOURCE_NAME_NOT_FOUND))        \
  X(FindResourceExW, "kernel32.dll", NullLastError, FAULT_E(ERROR_RESOURCE_NAME_NOT_FOUND))      \
  X(LoadResource, "kernel32.dll", NullLastError, FAULT_E(ERROR_NOT_ENOUGH_MEMORY))               \
  X(SizeofResource, "kernel32.dll", NullLastError, FAULT_E(ERROR_RESOURCE_DATA_NOT_FOUND))       \
  X(LockResource, "kernel32.dll", NullLastError, FAULT_E(ERROR_NOT_ENOUGH_MEMORY))               \
  X(GetModuleHandleW, "kernel32.dll", NullLastError, FAULT_E(ERROR_MOD_NOT_FOUND))               \
  X(GetModuleHandleA, "kernel32.dll", NullLastError, FAULT_E(ERROR_MOD_NOT_FOUND))               \
  X(GetVersionExW, "kernel32.dll", FalseLastError, FAULT_E(ERROR_INSUFFICIENT_BUFFER))           \
  X(LoadStringW, "user32.dll", NullLastError, FAULT_E(ERROR_RESOURCE_NAME_NOT_FOUND))            \
  X(MultiByteToWideChar, "kernel32.dll", NullLastError, FAULT_E(ERROR_NO_UNICODE_TRANSLATION))   \
  X(WideCharToMultiByte, "kernel32.dll", NullLastError, FAULT_E(ERROR_NO_UNICODE_TRANSLATION))   \
  /* processes, libraries, synchronisation */                                                    \
  X(CreateProcessW, "kernel32.dll", FalseLastError, FAULT_E(ERROR_FILE_NOT_FOUND),               \
    FAULT_E(ERROR_ACCESS_DENIED))                                                                 \
  X(GetExitCodeProcess, "kernel32.dll", FalseLastError, FAULT_E(ERROR_ACCESS_DENIED))            \
  X(WaitForSingleObject, "kernel32.dll", WaitFailed, FAULT_E(ERROR_ACCESS_DENIED))               \
  X(MsgWaitForMultipleObjectsEx, "user32.dll", WaitFailed, FAULT_E(ERROR_ACCESS_DENIED))         \
  X(LoadLibraryW, "kernel32.dll", NullLastError, FAULT_E(ERROR_MOD_NOT_FOUND))                   \
  X(LoadLibraryA, "kernel32.dll", NullLastError, FAULT_E(ERROR_MOD_NOT_FOUND))                   \
  X(LoadLibraryExW, "kernel32.dll", NullLastError, FAULT_E(ERROR_MOD_NOT_FOUND))                 \
  X(GetProcAddress, "kernel32.dll", NullLastError, FAULT_E(ERROR_PROC_NOT_FOUND))                \
  X(SetDefaultDllDirectories, "kernel32.dll", FalseLastError, FAULT_E(ERROR_INVALID_PARAMETER))  \
  X(SetDllDirectoryW, "kernel32.dll", FalseLastError, FAULT_E(ERROR_INVALID_PARAMETER))          \
  X(IsWow64Process, "kernel32.dll", FalseLastError, FAULT_E(ERROR_ACCESS_DENIED))                \
  X(CreateMutexW, "kernel32.dll", NullLastError, FAULT_E(ERROR_ACCESS_DENIED))                   \
  X(CreateSemaphoreW, "kernel32.dll", NullLastError, FAULT_E(ERROR_NOT_ENOUGH_MEMORY))           \
  X(ReleaseSemaphore, "kernel32.dll", FalseLastError, FAULT_E(ERROR_TOO_MANY_POSTS))             \
  X(OpenMutexW, "kernel32.dll", NullLastError, FAULT_E(ERROR_FILE_NOT_FOUND),                    \
    FAULT_E(ERROR_ACCESS_DENIED))                                                                 \
  X(CreateBoundaryDescriptorW, "kernel32.dll", NullLastError, FAULT_E(ERROR_NOT_ENOUGH_MEMORY))  \
  X(AddSIDToBoundaryDescriptor, "kernel32.dll", FalseLastError, FAULT_E(ERROR_NOT_ENOUGH_MEMORY)) \
  X(CreatePrivateNamespaceW, "kernel32.dll", NullLastError, FAULT_E(ERROR_ALREADY_EXISTS),         \
    FAULT_E(ERROR_ACCESS_DENIED))                                                                 \
  X(OpenPrivateNamespaceW, "kernel32.dll", NullLastError, FAULT_E(ERROR_PATH_NOT_FOUND),           \
    FAULT_E(ERROR_ACCESS_DENIED))                                                                 \
  /* memory and thread-local storage (the runtime's own use included) */                         \
  X(VirtualAlloc, "kernel32.dll", NullLastError, FAULT_E(ERROR_NOT_ENOUGH_MEMORY))               \
  X(VirtualProtect, "kernel32.dll", FalseLastError, FAULT_E(ERROR_ACCESS_DENIED))                \
  X(VirtualQuery, "kernel32.dll", NullLastError, FAULT_E(ERROR_INVALID_PARAMETER))               \
  X(TlsAlloc, "kernel32.dll", InvalidLastError, FAULT_E(ERROR_NO_MORE_ITEMS))                    \
  X(TlsSetValue, "kernel32.dll", FalseLastError, FAULT_E(ERROR_NOT_ENOUGH_MEMORY))               \
  /* security and the registry */                                                                \
  X(OpenProcessToken, "advapi32.dll", FalseLastError, FAULT_E(ERROR_ACCESS_DENIED))              \
  X(OpenThreadToken, "advapi32.dll", FalseLastError, FAULT_E(ERROR_ACCESS_DENIED))               \
  X(GetTokenInformation, "advapi32.dll", FalseLastError, FAULT_E(ERROR_ACCESS_DENIED))           \
  X(AllocateAndInitializeSid, "advapi32.dll", FalseLastError, FAULT_E(ERROR_NOT_ENOUGH_MEMORY))  \
  X(GetSecurityInfo, "advapi32.dll", ReturnsError, FAULT_E(ERROR_ACCESS_DENIED),                 \
    FAULT_E(ERROR_NOT_ENOUGH_MEMORY))                                                             \
  X(GetSecurityDescriptorControl, "advapi32.dll", FalseLastError,                                \
    FAULT_E(ERROR_INVALID_SECURITY_DESCR))                                                        \
  X(GetAce, "advapi32.dll", FalseLastError, FAULT_E(ERROR_INVALID_PARAMETER))                    \
  X(ConvertSidToStringSidW, "advapi32.dll", FalseLastError, FAULT_E(ERROR_NOT_ENOUGH_MEMORY))    \
  X(ConvertStringSecurityDescriptorToSecurityDescriptorW, "advapi32.dll", FalseLastError,        \
    FAULT_E(ERROR_NOT_ENOUGH_MEMORY))                                                             \
  X(RegOpenKeyExW, "advapi32.dll", ReturnsError, FAULT_E(ERROR_FILE_NOT_FOUND),                  \
    FAULT_E(ERROR_ACCESS_DENIED))                                                                 \
  X(RegOpenKeyExA, "advapi32.dll", ReturnsError, FAULT_E(ERROR_FILE_NOT_FOUND),                  \
    FAULT_E(ERROR_ACCESS_DENIED))                                                                 \
  X(RegQueryValueExW, "advapi32.dll", ReturnsError, FAULT_E(ERROR_FILE_NOT_FOUND),               \
    FAULT_E(ERROR_ACCESS_DENIED))                                                                 \
  X(RegQueryValueExA, "advapi32.dll", ReturnsError, FAULT_E(ERROR_FILE_NOT_FOUND),               \
    FAULT_E(ERROR_ACCESS_DENIED))                                                                 \
  X(RegEnumKeyExA, "advapi32.dll", ReturnsError, FAULT_E(ERROR_ACCESS_DENIED))                   \
  X(RegSetValueExW, "advapi32.dll", ReturnsError, FAULT_E(ERROR_ACCESS_DENIED))                  \
  /* windows */                                                                                  \
  X(InitCommonControlsEx, "comctl32.dll", FalseLastError, FAULT_E(ERROR_NOT_ENOUGH_MEMORY))      \
  X(RegisterClassExW, "user32.dll", NullLastError, FAULT_E(ERROR_NOT_ENOUGH_MEMORY))             \
  X(CreateWindowExW, "user32.dll", NullLastError, FAULT_E(ERROR_NOT_ENOUGH_MEMORY))              \
  X(PostMessageW, "user32.dll", FalseLastError, FAULT_E(ERROR_NOT_ENOUGH_QUOTA))                 \
  X(MessageBoxW, "user32.dll", NullLastError, FAULT_E(ERROR_NOT_ENOUGH_MEMORY))                  \
  X(DestroyWindow, "user32.dll", FalseLastError, FAULT_E(ERROR_INVALID_WINDOW_HANDLE))           \
  X(GetMessageW, "user32.dll", InvalidLastError, FAULT_E(ERROR_INVALID_WINDOW_HANDLE))           \
  X(LoadCursorW, "user32.dll", NullLastError, FAULT_E(ERROR_RESOURCE_NAME_NOT_FOUND))            \
  X(LoadIconW, "user32.dll", NullLastError, FAULT_E(ERROR_RESOURCE_NAME_NOT_FOUND))              \
  X(UpdateWindow, "user32.dll", FalseLastError, FAULT_E(ERROR_INVALID_WINDOW_HANDLE))            \
  X(GetProcessWindowStation, "user32.dll", NullLastError, FAULT_E(ERROR_ACCESS_DENIED))          \
  X(GetUserObjectInformationW, "user32.dll", FalseLastError, FAULT_E(ERROR_ACCESS_DENIED))       \
  /* ntdll, looked up at run time */                                                             \
  X(NtCreateFile, "ntdll.dll", ReturnsError, FAULT_E(FAULT_STATUS_ACCESS_DENIED),                \
    FAULT_E(FAULT_STATUS_SHARING_VIOLATION), FAULT_E(FAULT_STATUS_DISK_FULL),                     \
    FAULT_E(FAULT_STATUS_OBJECT_NAME_NOT_FOUND))                                                  \
  X(NtOpenFile, "ntdll.dll", ReturnsError, FAULT_E(FAULT_STATUS_ACCESS_DENIED),                  \
    FAULT_E(FAULT_STATUS_SHARING_VIOLATION))                                                      \
  X(NtWriteFile, "ntdll.dll", ReturnsError, FAULT_E(FAULT_STATUS_DISK_FULL),                     \
    FAULT_E(FAULT_SHORT_WRITE), FAULT_E(FAULT_STATUS_ACCESS_DENIED))                              \
  X(NtQueryDirectoryFile, "ntdll.dll", ReturnsError, FAULT_E(FAULT_STATUS_ACCESS_DENIED))        \
  X(NtQueryInformationFile, "ntdll.dll", ReturnsError, FAULT_E(FAULT_STATUS_ACCESS_DENIED))      \
  X(NtQueryVolumeInformationFile, "ntdll.dll", ReturnsError, FAULT_E(FAULT_STATUS_ACCESS_DENIED))\
  X(NtSetInformationFile, "ntdll.dll", ReturnsError, FAULT_E(FAULT_STATUS_ACCESS_DENIED),        \
    FAULT_E(FAULT_STATUS_SHARING_VIOLATION), FAULT_E(FAULT_STATUS_CANNOT_DELETE))                 \
  /* the C runtime's allocation (operator new goes through malloc) */                            \
  X(malloc, "msvcrt.dll", NullErrno, FAULT_E(FAULT_ENOMEM))                                      \
  X(calloc, "msvcrt.dll", NullErrno, FAULT_E(FAULT_ENOMEM))                                      \
  X(realloc, "msvcrt.dll", NullErrno, FAULT_E(FAULT_ENOMEM))                                     \
  /* the C runtime's descriptors and streams */                                                  \
  X(_open_osfhandle, "msvcrt.dll", MinusOneErrno, FAULT_E(FAULT_EMFILE))                         \
  X(_read, "msvcrt.dll", MinusOneErrno, FAULT_E(FAULT_EIO))                                      \
  X(_fdopen, "msvcrt.dll", NullErrno, FAULT_E(FAULT_EMFILE), FAULT_E(FAULT_ENOMEM))              \
  X(fwrite, "msvcrt.dll", NullErrno, FAULT_E(FAULT_ENOSPC))                                      \
  X(fputs, "msvcrt.dll", MinusOneErrno, FAULT_E(FAULT_ENOSPC))                                   \
  X(fputc, "msvcrt.dll", MinusOneErrno, FAULT_E(FAULT_ENOSPC))                                   \
  X(fprintf, "msvcrt.dll", MinusOneErrno, FAULT_E(FAULT_ENOSPC))                                 \
  X(vfprintf, "msvcrt.dll", MinusOneErrno, FAULT_E(FAULT_ENOSPC))                                \
  X(fflush, "msvcrt.dll", MinusOneErrno, FAULT_E(FAULT_ENOSPC))                                  \
  X(fclose, "msvcrt.dll", ClosedMinusOneErrno, FAULT_E(FAULT_ENOSPC))                            \
  /* the C runtime's locale (a null result: no such locale) */                                   \
  X(setlocale, "msvcrt.dll", NullErrno, FAULT_E(FAULT_EINVAL))

namespace faults {

enum class How {
  FalseLastError,
  NullLastError,
  InvalidLastError,
  WaitFailed,
  ReturnsError,
  NullErrno,
  MinusOneErrno,
  ClosedMinusOneErrno
};

struct Error {
  unsigned code;
  const char* name;
};

struct Row {
  const char* name;
  const char* module;
  How how;
  const Error* errors;
  unsigned errorCount;
};

namespace detail {
#define FAULT_ERRORS(name, module, how, ...) constexpr Error k##name##Errors[] = {__VA_ARGS__};
FAULT_TABLE(FAULT_ERRORS)
#undef FAULT_ERRORS
}  // namespace detail

#define FAULT_ROW(name, module, how, ...) \
  {#name, module, How::how, detail::k##name##Errors, sizeof detail::k##name##Errors / sizeof(Error)},
constexpr Row kRows[] = {FAULT_TABLE(FAULT_ROW)};
#undef FAULT_ROW
constexpr unsigned kRowCount = sizeof kRows / sizeof kRows[0];

// The row of `name`, or -1.
inline int FindRow(const char* name) {
  for (unsigned i = 0; i < kRowCount; ++i) {
    if (lstrcmpA(kRows[i].name, name) == 0) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace faults
