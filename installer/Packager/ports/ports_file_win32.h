// PORTS.dat in the work folder, written from the machine's registry.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

// The machine's USB printer port assignments and virtual port settings, read from
// HKEY_LOCAL_MACHINE with the ANSI registry calls, since the file is 8-bit text.

// "[PORTS]\n", then the lines of each device below Enum\USB\Vid_3a51&Pid_0202.
void WritePortsSection(std::FILE* file);

// "[PQVPD]\n", then one record per port emulator device below Enum\Root\PORTS, in the order
// in which the registry enumerates them.
void WriteVirtualPortSection(std::FILE* file);

// Creates "PORTS.dat" new in the folder open at `folder` (relative to that handle, never
// through a path), in text mode, and writes both sections. `folderPath` names that folder and
// ends with a backslash: the file's path must fit MAX_PATH. True when the file was created and
// every byte of it written; false when its path does not fit, it cannot be created (also when
// something stands at its name already), or a write or the closing flush failed (a full disk).
bool WritePortsFile(HANDLE folder, const std::wstring& folderPath);
