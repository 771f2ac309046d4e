#pragma once
#include <string>

// An existing folder the launcher may write below, ending with a backslash: the user's temp
// folder, or the Windows folder's Temp when that cannot be had.
std::wstring GetWorkBaseFolder();

// Base folder + product code (string 123) + "\". Does not touch the disk.
std::wstring FormWorkFolderPath();

// Forms WorkFolder and creates it. Returns false when the folder cannot be had.
bool PrepareWorkFolder(std::wstring& workFolder);
