#pragma once
#include <string>

// Creates the 21 folders and writes the 77 files into `workFolder` (which ends with a
// backslash). Failures are passed over; the setup program's existence test catches what counts.
void WriteInstallPayload(const std::wstring& workFolder);

// WorkFolder + "setup.exe" built in a MAX_PATH buffer; false when it would not fit.
bool BuildSetupProgramPath(const std::wstring& workFolder, std::wstring& setupProgramPath);

// Only existence counts: a folder of that name passes too.
bool PathExists(const std::wstring& path);
