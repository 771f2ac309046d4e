// Expanding folder settings against the machine's values; plain drive paths.
#include "folders/machine_folder_text.h"

#include "folders/folder_paths.h"

namespace {

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

wchar_t AsciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool SameName(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

const MachineVariable* FindVariable(const std::vector<MachineVariable>& variables, const std::wstring& name) {
  for (const MachineVariable& variable : variables) {
    if (SameName(variable.name, name)) return &variable;
  }
  return nullptr;
}

// A name the system reads back as it stands.
bool IsPlainName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  if (name.back() == L'.' || name.back() == L' ') return false;
  for (const wchar_t c : name) {
    if (c < 0x20 || std::wstring(L"/:*?\"<>|").find(c) != std::wstring::npos) return false;
  }
  return true;
}

}  // namespace

bool ExpandMachineReferences(const std::wstring& text, const std::vector<MachineVariable>& variables,
                             std::wstring& expanded) {
  std::wstring result;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find(L'%', at);
    if (open == std::wstring::npos) {
      result.append(text, at, std::wstring::npos);
      break;
    }
    result.append(text, at, open - at);
    const std::size_t close = text.find(L'%', open + 1);
    if (close == std::wstring::npos || close == open + 1) return false;
    const MachineVariable* variable = FindVariable(variables, text.substr(open + 1, close - open - 1));
    if (variable == nullptr || variable->value.empty()) return false;
    if (variable->value.find(L'%') != std::wstring::npos) return false;
    result += variable->value;
    at = close + 1;
  }
  expanded = result;
  return true;
}

bool IsPlainDrivePath(const std::wstring& path) {
  if (path.size() < 3 || !IsAsciiLetter(path[0]) || path[1] != L':' || path[2] != L'\\') return false;
  // "X:\" alone, or names with single backslashes between them and at most one at the end.
  std::wstring rest = path.substr(3);
  if (!rest.empty() && rest.back() == L'\\') rest.pop_back();
  if (rest.empty()) return path.size() == 3;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = rest.find(L'\\', at);
    if (!IsPlainName(rest.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at))) return false;
    if (end == std::wstring::npos) return true;
    at = end + 1;
  }
}

std::wstring MachineFolderBase(const std::wstring& text, const std::vector<MachineVariable>& variables) {
  std::wstring expanded;
  if (!ExpandMachineReferences(text, variables, expanded) || !IsPlainDrivePath(expanded)) return std::wstring();
  return WithoutTrailingBackslashes(expanded);
}

std::vector<MachineVariable> SystemFolderVariables(const std::wstring& systemWindowsFolder) {
  const std::wstring windows = WithoutTrailingBackslashes(systemWindowsFolder);
  // Below a drive's root: "C:\" is no Windows folder.
  if (!IsPlainDrivePath(systemWindowsFolder) || windows.size() <= 2) return {};
  return {{L"SystemRoot", windows}, {L"windir", windows}, {L"SystemDrive", windows.substr(0, 2)}};
}

std::wstring AllUsersProfileFolder(const std::wstring& programData, const std::wstring& profilesDirectory,
                                   const std::wstring& allUsersName) {
  if (!allUsersName.empty()) {
    // A name, not a path: anything else is not what these systems keep there.
    if (!IsPlainName(allUsersName) || allUsersName.find(L'\\') != std::wstring::npos) return std::wstring();
    if (!IsPlainDrivePath(profilesDirectory)) return std::wstring();
    return JoinFolderEntry(profilesDirectory, allUsersName);
  }
  return programData;
}
