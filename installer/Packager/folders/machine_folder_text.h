// Folder settings of the machine expanded with the machine's own values, never the process's.
#pragma once
#include <string>
#include <vector>

// No Win32 here, so these rules are tested natively.
//
// The folder settings the cleanup reads ("ProgramFilesPath", "Common Programs") are stored with
// %NAME% references. An elevated launcher's environment is the user's (HKCU\Environment sets
// ProgramData or ProgramFiles for every process the user starts), so the references are
// expanded against a fixed table of names whose values the launcher reads from the machine.

// One name a reference may use, and its value from the machine.
struct MachineVariable {
  std::wstring name;
  std::wstring value;
};

// Whether two variable names are one name, as Windows compares them (ASCII case ignored).
bool SameVariableName(const std::wstring& a, const std::wstring& b);

// The entry of `variables` named `name`, or null.
const MachineVariable* FindVariable(const std::vector<MachineVariable>& variables, const std::wstring& name);

// Replaces each %NAME% in `text` with the value of NAME in `variables` (names compared without
// regard to case, as the system compares variable names). False, and `expanded` untouched, for
// a reference to a name that is not in the table, an empty "%%", a "%" without its closing
// one, or a value that itself holds a "%" (a nested reference is never expanded further).
bool ExpandMachineReferences(const std::wstring& text, const std::vector<MachineVariable>& variables,
                             std::wstring& expanded);

// An absolute drive path ("X:\..." or "X:\") whose inner names are read by the system as they
// stand: no empty name (doubled separators), no "." or "..", no name ending with a dot or a
// space, no character a file name cannot hold. Shares, device paths and "\\?\" paths are not.
// Names the system may read otherwise are refused as well (the rules of IsNormalFormPath): a
// device name in any component ("CON", "NUL.txt", "COM1"), which Win32 turns into the device,
// and anything shaped like a short alias ("PROGRA~1"), which names whatever long name holds that
// alias when it is opened, not the folder whose owner was checked.
bool IsPlainDrivePath(const std::wstring& path);

// The folder `text` names once expanded with `variables`, without trailing backslashes ("C:\"
// gives "C:", to which "\NAME" is appended); empty when the text does not expand or does not
// name a plain drive path.
std::wstring MachineFolderBase(const std::wstring& text, const std::vector<MachineVariable>& variables);

// SystemRoot, windir and SystemDrive from the system's Windows folder ("C:\WINDOWS" gives
// "C:\WINDOWS", "C:\WINDOWS" and "C:"); none when that is not a plain drive path below a root.
std::vector<MachineVariable> SystemFolderVariables(const std::wstring& systemWindowsFolder);

// The all-users profile folder as the profile list keeps it. Windows 2000 and XP name it by
// "AllUsersProfile" (a folder name) below "ProfilesDirectory"; later systems keep only
// "ProgramData", which ALLUSERSPROFILE then equals. Each text is already expanded; empty when
// the list does not say.
std::wstring AllUsersProfileFolder(const std::wstring& programData, const std::wstring& profilesDirectory,
                                   const std::wstring& allUsersName);
