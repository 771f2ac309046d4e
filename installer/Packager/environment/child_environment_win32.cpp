// The child environment's reads from the system, and the run's temporary folder.
#include "environment/child_environment_win32.h"

#include <windows.h>

#include <vector>

#include "environment/child_environment.h"
#include "folders/machine_folders_win32.h"
#include "folders/nt_files_win32.h"
#include "scoped_handles_win32.h"
#include "work_folder/work_folder_win32.h"

namespace {

constexpr wchar_t kSystemEnvironmentKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// Held for the run: the variables from PrepareChildEnvironment, the block from MakeRunTempFolder.
std::vector<EnvironmentVariable> preparedVariables;
bool prepared = false;
std::wstring childBlock;

// The names the child takes from the machine, as the system environment stores them. A value
// that is missing or unreadable is not in the list, and so is left out.
std::vector<MachineVariable> ReadSystemEnvironment() {
  std::vector<MachineVariable> stored;
  for (const std::wstring& name : MachineVariableNames()) {
    std::wstring text;
    if (ReadRegistryText(HKEY_LOCAL_MACHINE, kSystemEnvironmentKey, name.c_str(), text)) stored.push_back({name, text});
  }
  return stored;
}

bool HasName(const std::vector<MachineVariable>& table, const wchar_t* name) {
  for (const MachineVariable& variable : table) {
    if (variable.name == name) return true;
  }
  return false;
}

}  // namespace

bool PrepareChildEnvironment() {
  prepared = false;
  childBlock.clear();
  const std::vector<MachineVariable> table = MachineFolderVariables();
  // Without the machine's Windows folder not even PATH's usual references can be read.
  if (!HasName(table, L"SystemRoot")) return false;
  wchar_t* const current = GetEnvironmentStringsW();
  if (current == nullptr) return false;
  const std::vector<EnvironmentVariable> variables = ParseEnvironmentBlock(current);
  FreeEnvironmentStringsW(current);
  preparedVariables = ChildVariables(variables, ReadSystemEnvironment(), table);
  prepared = true;
  return true;
}

bool MakeRunTempFolder(const std::wstring& workFolder, const std::wstring& confirmedFolder) {
  const HANDLE held = HeldWorkFolder(workFolder);
  if (!prepared || held == nullptr) return false;
  std::wstring block;
  if (!BuildEnvironmentBlock(preparedVariables, confirmedFolder + kRunTempFolderName, block)) return false;
  // New, never one that stood there: the work folder is new and no one else can write it.
  ScopedKernelHandle folder;
  if (OpenRelative(held, kRunTempFolderName, FILE_LIST_DIRECTORY | FILE_TRAVERSE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                   kNtFileCreate, true, nullptr, *folder.receive()) != ERROR_SUCCESS) {
    return false;
  }
  childBlock = block;
  return true;
}

const std::wstring& ChildEnvironmentBlock() { return childBlock; }
