// Folder links for tests, on Windows and under Wine, and Wine's Unix path mapping.
#include "unix_links.h"

#include "launcher_process.h"

bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

bool IsLinkAt(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Wine's own names for a Windows path on the Unix side and back.
std::string UnixPathOf(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  const auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (toUnix == nullptr) return std::string();
  char* unix = toUnix(path.c_str());
  if (unix == nullptr) return std::string();
  std::string result = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return result;
}

std::wstring DosPathOf(const char* unixPath) {
  using ToDos = wchar_t*(CDECL*)(const char*);
  const auto toDos = reinterpret_cast<ToDos>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (toDos == nullptr) return std::wstring();
  wchar_t* dos = toDos(unixPath);
  if (dos == nullptr) return std::wstring();
  std::wstring result = dos;
  HeapFree(GetProcessHeap(), 0, dos);
  return result;
}

// Starts a Unix program (Wine starts those too). Wine hands back no handles for it, only
// leftovers in PROCESS_INFORMATION that must not be waited on or closed (closing one can close
// an unrelated handle of this process), so callers poll for the program's effect.
bool StartUnixProgram(const char* program, const std::string& arguments) {
  const std::wstring windowsProgram = DosPathOf(program);
  if (windowsProgram.empty()) return false;
  std::wstring commandLine = Wide(std::string(program) + " " + arguments);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  return CreateProcessW(windowsProgram.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process) != FALSE;
}

// Every caller waits for something that must come: a generous bound costs a passing test
// nothing and keeps a loaded machine (a launcher start under Wine can take seconds) from
// failing it.
bool WaitUntil(const std::function<bool()>& condition) {
  for (int i = 0; i < 1500; ++i) {
    if (condition()) return true;
    Sleep(20);
  }
  return condition();
}

// A symbolic link to a folder. Windows makes it with CreateSymbolicLinkW. Wine's makes nothing
// (and says it did), but Wine shows a Unix symbolic link to a folder as a reparse point, so
// there /bin/ln makes it.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
  if (CreateSymbolicLinkW(link.c_str(), target.c_str(),
                          SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
      IsLinkAt(link)) {
    return true;
  }
  if (!UnderWine()) return false;
  const std::string unixLink = UnixPathOf(link);
  const std::string unixTarget = UnixPathOf(target);
  if (unixLink.empty() || unixTarget.empty()) return false;
  if (!StartUnixProgram("/bin/ln", "-s \"" + unixTarget + "\" \"" + unixLink + "\"")) return false;
  return WaitUntil([&] { return IsLinkAt(link); });
}

// Removes the link only: Wine's own calls would reach its target.
void RemoveFolderLink(const std::wstring& link) {
  if (!IsLinkAt(link)) return;
  if (UnderWine()) {
    StartUnixProgram("/bin/rm", "-f \"" + UnixPathOf(link) + "\"");
    WaitUntil([&] { return GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES; });
  } else {
    RemoveDirectoryW(link.c_str());
  }
}


void ClearWorkFolderLeftovers() {
  const std::wstring temp = SystemTempFolder();
  for (const std::wstring& name : FolderEntries(temp)) {
    if (_wcsnicmp(name.c_str(), kProductCode, wcslen(kProductCode)) == 0) RemoveFolderLink(temp + L"\\" + name);
  }
  RemoveWorkFolderLeftovers();
}
