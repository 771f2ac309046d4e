// The environment the setup programs are started with: the machine's values where a variable
// names a program, a folder or a search list, the run's own temporary folder, the rest as is.
#pragma once
#include <string>
#include <vector>

#include "folders/machine_folder_text.h"

// No Win32 here, so these rules are tested natively.
//
// The launcher runs elevated, but the environment it inherits is the user's: HKCU\Environment
// sets TEMP, PATH, windir or ComSpec for every process the user starts. A child handed those
// would copy itself into a folder the user writes, load DLLs from the user's folders or run the
// user's programs, elevated.

// One variable as the environment holds it.
struct EnvironmentVariable {
  std::wstring name;
  std::wstring value;
};

// The variables of a block as GetEnvironmentStringsW gives it ("NAME=value\0...\0\0"). The
// hidden per-drive entries ("=C:=C:\...") keep their leading "=" in the name; an entry without
// a name is skipped.
std::vector<EnvironmentVariable> ParseEnvironmentBlock(const wchar_t* block);

// Whether `name` is one a child takes from the machine alone (PATH, PATHEXT, ComSpec, windir,
// SystemRoot, SystemDrive, the program and common-files folders, ProgramData, ALLUSERSPROFILE,
// PUBLIC), compared without regard to case.
bool IsMachineVariableName(const std::wstring& name);

// Those names, as the system environment spells them.
std::vector<std::wstring> MachineVariableNames();

// The child's variables, TEMP and TMP not yet among them:
// - every variable of `current` passed on as it is, except the machine's names and TEMP/TMP,
//   whose values the user may have set;
// - each machine name from `systemEnvironment` (the system environment's values as stored,
//   references unexpanded) expanded against `machineTable` alone, or, where the system
//   environment does not hold it, the value `machineTable` gives it. A value whose expansion
//   is refused ("%%", a name the table lacks, an unclosed "%") is left out, as is one the
//   machine does not have: never is the user's value taken in its place.
std::vector<EnvironmentVariable> ChildVariables(const std::vector<EnvironmentVariable>& current,
                                                const std::vector<MachineVariable>& systemEnvironment,
                                                const std::vector<MachineVariable>& machineTable);

// The block to start a child with (CREATE_UNICODE_ENVIRONMENT): `variables` with TEMP and TMP
// set to `tempFolder`, sorted by name without regard to case as Windows keeps a block, each
// "NAME=value" ended by a NUL and the block by another. False, and `block` untouched, when the
// folder is no plain drive path, or a name is empty, holds "=" past its first character or a
// NUL, or a value holds a NUL: such a block would say something else than was built.
bool BuildEnvironmentBlock(const std::vector<EnvironmentVariable>& variables, const std::wstring& tempFolder,
                           std::wstring& block);

// The run's temporary folder, made inside the work folder: TEMP and TMP of every child. Not a
// name of the payload's tables (a test holds them apart), so nothing written there meets it.
constexpr wchar_t kRunTempFolderName[] = L"~run-temp";
