// The machine's own values for the names the product's folder settings refer to.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "folders/machine_folder_text.h"

// The names a folder setting may use, with the machine's values, none from this process's
// environment: SystemRoot, windir and SystemDrive from the system's Windows folder
// (GetSystemWindowsDirectoryW, the same for every session); ProgramFiles from "ProgramFilesDir"
// in this process's registry view (the 32-bit product on 64-bit Windows sees the Program Files
// folder for 32-bit programs); ProgramData and ALLUSERSPROFILE from the profile list. A value
// stored with references is expanded with the system folder names alone. A name whose value
// cannot be read, or is no plain drive path, is left out, so a setting that refers to it names
// no folder.
std::vector<MachineVariable> MachineFolderVariables();

// The text of a REG_SZ or REG_EXPAND_SZ value as stored (unexpanded, a missing terminator
// allowed); false when the key or value is missing or unreadable or holds no text.
bool ReadRegistryText(HKEY root, const wchar_t* subKey, const wchar_t* valueName, std::wstring& text);
