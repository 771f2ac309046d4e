// Expanding folder settings against the machine's values; plain drive paths.
#include "folders/machine_folder_text.h"

#include "folders/folder_paths.h"
#include "work_folder/normal_form_path.h"
#include "work_folder/work_folder_names.h"

namespace {

// Characters outside a to z come back unchanged, so the comparison does not depend on the locale.
wchar_t AsciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

}  // namespace

bool SameVariableName(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// The first match wins when a name occurs twice. The pointer leads into the caller's vector and
// holds only while that vector lives and is not changed.
const MachineVariable* FindVariable(const std::vector<MachineVariable>& variables, const std::wstring& name) {
  for (const MachineVariable& variable : variables) {
    if (SameVariableName(variable.name, name)) return &variable;
  }
  return nullptr;
}

bool ExpandMachineReferences(const std::wstring& text, const std::vector<MachineVariable>& variables,
                             std::wstring& expanded) {
  // The result is built apart and handed over at the end, which keeps `expanded` untouched on each
  // failing return.
  std::wstring result;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find(L'%', at);
    if (open == std::wstring::npos) {
      result.append(text, at, std::wstring::npos);
      break;
    }
    // With "%SystemDrive%\Apps" and the value "C:", open is 0 and close is 12; "C:" is appended,
    // at becomes 13, and the next round appends "\Apps".
    result.append(text, at, open - at);
    const std::size_t close = text.find(L'%', open + 1);
    if (close == std::wstring::npos || close == open + 1) return false;
    const MachineVariable* variable = FindVariable(variables, text.substr(open + 1, close - open - 1));
    // An empty value is refused like an unknown name, since "%NAME%\a" would otherwise shrink to
    // "\a", a path on the current drive.
    if (variable == nullptr || variable->value.empty()) return false;
    if (variable->value.find(L'%') != std::wstring::npos) return false;
    result += variable->value;
    at = close + 1;
  }
  expanded = result;
  return true;
}

bool IsPlainDrivePath(const std::wstring& path) { return IsNormalFormPath(path); }

std::wstring MachineFolderBase(const std::wstring& text, const std::vector<MachineVariable>& variables) {
  std::wstring expanded;
  // The path is judged after the expansion, so text that came from a variable must meet the same
  // rule as the stored text.
  if (!ExpandMachineReferences(text, variables, expanded) || !IsPlainDrivePath(expanded)) return std::wstring();
  return WithoutTrailingBackslashes(expanded);
}

std::vector<MachineVariable> SystemFolderVariables(const std::wstring& systemWindowsFolder) {
  const std::wstring windows = WithoutTrailingBackslashes(systemWindowsFolder);
  // Below a drive's root: "C:\" is no Windows folder.
  if (!IsPlainDrivePath(systemWindowsFolder) || windows.size() <= 2) return {};
  // The check above has established a drive path, so the first two characters are the letter and
  // the colon.
  return {{L"SystemRoot", windows}, {L"windir", windows}, {L"SystemDrive", windows.substr(0, 2)}};
}

std::wstring AllUsersProfileFolder(const std::wstring& programData, const std::wstring& profilesDirectory,
                                   const std::wstring& allUsersName) {
  // A stored name decides alone: if it or the profiles folder is unusable the result is empty,
  // with no falling back to programData.
  if (!allUsersName.empty()) {
    // A name, not a path: anything else is not what these systems keep there.
    if (!IsPlainFolderName(allUsersName)) return std::wstring();
    if (!IsPlainDrivePath(profilesDirectory)) return std::wstring();
    return JoinFolderEntry(profilesDirectory, allUsersName);
  }
  // Returned unchecked and possibly empty; MachineFolderVariables drops it through AddFolder
  // unless it is a plain drive path.
  return programData;
}
