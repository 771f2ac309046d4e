// The child's environment: machine values, the run's temporary folder, the sorted block.
#include "environment/child_environment.h"

#include <algorithm>
#include <cwchar>

#include "folders/folder_paths.h"

namespace {

// The variables a child takes from the machine: each names a program, a folder or a search list
// that an elevated process would run or load from.
const wchar_t* const kMachineNames[] = {
    L"PATH",          L"PATHEXT",     L"ComSpec",      L"windir",          L"SystemRoot",
    L"SystemDrive",   L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432", L"CommonProgramFiles",
    L"CommonProgramFiles(x86)", L"CommonProgramW6432", L"ProgramData", L"ALLUSERSPROFILE", L"PUBLIC",
};

const wchar_t* const kTempNames[] = {L"TEMP", L"TMP"};

// Windows compares variable names by their upper-case form.
wchar_t Upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool NameBefore(const std::wstring& a, const std::wstring& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](wchar_t x, wchar_t y) { return Upper(x) < Upper(y); });
}

bool IsTempName(const std::wstring& name) {
  return std::any_of(std::begin(kTempNames), std::end(kTempNames), [&](const wchar_t* t) { return SameVariableName(name, t); });
}

// The machine's value of `name`, or false when it has none that can be used.
bool MachineValue(const std::wstring& name, const std::vector<MachineVariable>& systemEnvironment,
                  const std::vector<MachineVariable>& machineTable, std::wstring& value) {
  if (const MachineVariable* stored = FindVariable(systemEnvironment, name)) {
    return ExpandMachineReferences(stored->value, machineTable, value) && !value.empty();
  }
  const MachineVariable* known = FindVariable(machineTable, name);
  if (known == nullptr || known->value.empty()) return false;
  value = known->value;
  return true;
}

bool IsBlockName(const std::wstring& name) {
  return !name.empty() && name.find(L'=', 1) == std::wstring::npos && name.find(L'\0') == std::wstring::npos;
}

}  // namespace

std::vector<EnvironmentVariable> ParseEnvironmentBlock(const wchar_t* block) {
  std::vector<EnvironmentVariable> variables;
  if (block == nullptr) return variables;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring text(entry);
    // The name's end is the first "=" after its first character: "=C:=C:\x" is named "=C:".
    const std::size_t equals = text.find(L'=', 1);
    if (equals == std::wstring::npos) continue;
    variables.push_back({text.substr(0, equals), text.substr(equals + 1)});
  }
  return variables;
}

bool IsMachineVariableName(const std::wstring& name) {
  return std::any_of(std::begin(kMachineNames), std::end(kMachineNames),
                     [&](const wchar_t* machine) { return SameVariableName(name, machine); });
}

std::vector<std::wstring> MachineVariableNames() {
  return std::vector<std::wstring>(std::begin(kMachineNames), std::end(kMachineNames));
}

std::vector<EnvironmentVariable> ChildVariables(const std::vector<EnvironmentVariable>& current,
                                                const std::vector<MachineVariable>& systemEnvironment,
                                                const std::vector<MachineVariable>& machineTable) {
  std::vector<EnvironmentVariable> child;
  for (const EnvironmentVariable& variable : current) {
    if (!IsMachineVariableName(variable.name) && !IsTempName(variable.name)) child.push_back(variable);
  }
  for (const wchar_t* name : kMachineNames) {
    std::wstring value;
    if (MachineValue(name, systemEnvironment, machineTable, value)) child.push_back({name, value});
  }
  return child;
}

bool BuildEnvironmentBlock(const std::vector<EnvironmentVariable>& variables, const std::wstring& tempFolder,
                           std::wstring& block) {
  if (!IsPlainDrivePath(tempFolder)) return false;
  std::vector<EnvironmentVariable> sorted;
  for (const EnvironmentVariable& variable : variables) {
    if (IsTempName(variable.name)) continue;
    if (!IsBlockName(variable.name) || variable.value.find(L'\0') != std::wstring::npos) return false;
    sorted.push_back(variable);
  }
  const std::wstring temp = WithoutTrailingBackslashes(tempFolder);
  for (const wchar_t* name : kTempNames) sorted.push_back({name, temp});
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const EnvironmentVariable& a, const EnvironmentVariable& b) { return NameBefore(a.name, b.name); });
  // Two entries of one name: which one a child reads would be the system's guess.
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (SameVariableName(sorted[i - 1].name, sorted[i].name)) return false;
  }
  std::wstring built;
  for (const EnvironmentVariable& variable : sorted) {
    built += variable.name;
    built += L'=';
    built += variable.value;
    built += L'\0';
  }
  built += L'\0';
  block = built;
  return true;
}
