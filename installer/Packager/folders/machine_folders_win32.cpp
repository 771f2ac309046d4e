// The machine's values for the folder settings' references: registry and the system folder.
#include "folders/machine_folders_win32.h"

#include <cwchar>

#include "scoped_handles_win32.h"

namespace {

constexpr wchar_t kCurrentVersionKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion";
constexpr wchar_t kProfileListKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// The value expanded with `systemNames` alone; empty when it is missing or does not expand.
std::wstring ReadExpanded(const wchar_t* subKey, const wchar_t* valueName,
                          const std::vector<MachineVariable>& systemNames) {
  std::wstring text;
  std::wstring expanded;
  if (!ReadRegistryText(HKEY_LOCAL_MACHINE, subKey, valueName, text)) return std::wstring();
  if (!ExpandMachineReferences(text, systemNames, expanded)) return std::wstring();
  return expanded;
}

// A folder name as stored, not expanded: "AllUsersProfile" of Windows 2000 and XP.
std::wstring ReadName(const wchar_t* subKey, const wchar_t* valueName) {
  std::wstring text;
  if (!ReadRegistryText(HKEY_LOCAL_MACHINE, subKey, valueName, text)) return std::wstring();
  return text;
}

void AddFolder(std::vector<MachineVariable>& variables, const wchar_t* name, const std::wstring& folder) {
  if (IsPlainDrivePath(folder)) variables.push_back({name, folder});
}

}  // namespace

bool ReadRegistryText(HKEY root, const wchar_t* subKey, const wchar_t* valueName, std::wstring& text) {
  ScopedRegistryKey key;
  if (RegOpenKeyExW(root, subKey, 0, KEY_READ, key.receive()) != ERROR_SUCCESS) return false;
  // The value may change between asking its size and reading it; a few rounds settle it.
  for (int round = 0; round < 4; ++round) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || !IsText(type)) {
      return false;
    }
    // One more character than the data, since stored text need not end with a terminator.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
    DWORD bytes = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    const LONG status =
        RegQueryValueExW(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS || !IsText(type)) return false;
    text.assign(buffer.data(), wcsnlen(buffer.data(), bytes / sizeof(wchar_t)));
    return true;
  }
  return false;
}

std::vector<MachineVariable> MachineFolderVariables() {
  // Not GetWindowsDirectoryW: on a terminal server that is the user's own Windows folder.
  wchar_t windows[MAX_PATH + 1] = {};
  const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return {};
  const std::vector<MachineVariable> systemNames = SystemFolderVariables(windows);
  if (systemNames.empty()) return {};

  std::vector<MachineVariable> variables = systemNames;
  AddFolder(variables, L"ProgramFiles", ReadExpanded(kCurrentVersionKey, L"ProgramFilesDir", systemNames));
  const std::wstring programData = ReadExpanded(kProfileListKey, L"ProgramData", systemNames);
  AddFolder(variables, L"ProgramData", programData);
  AddFolder(variables, L"ALLUSERSPROFILE",
            AllUsersProfileFolder(programData, ReadExpanded(kProfileListKey, L"ProfilesDirectory", systemNames),
                                  ReadName(kProfileListKey, L"AllUsersProfile")));
  return variables;
}
