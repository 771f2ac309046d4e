// The environment the setup programs are started with, read from this process and the machine.
#pragma once
#include <string>

// Reads this process's environment (the user's, in an elevated run), the system environment
// (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment, values as stored) and the
// fixed machine table (MachineFolderVariables), and keeps the child's variables for the run
// (ChildVariables). Called once per run, before the work folder is made. False when the
// process's environment cannot be read or the machine's Windows folder is unknown: nothing is
// to be started then.
bool PrepareChildEnvironment();

// Makes the run's temporary folder (kRunTempFolderName) new below the held work folder's handle,
// with the access list the work folder hands down, and forms the block the children get, TEMP
// and TMP naming the folder below `confirmedFolder` (the path the programs are started from).
// False when the environment was not prepared, the folder cannot be made or the block cannot
// be built; the caller starts nothing then. The folder goes with the work folder.
bool MakeRunTempFolder(const std::wstring& workFolder, const std::wstring& confirmedFolder);

// The block MakeRunTempFolder formed (CREATE_UNICODE_ENVIRONMENT), empty before; a program
// is never started without it.
const std::wstring& ChildEnvironmentBlock();
