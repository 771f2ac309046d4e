#pragma once
#include <string>

// The access list of a work folder made by an elevated launcher, in SDDL: protected (nothing
// inherited from the user-writable temp folder), full control for Administrators and SYSTEM,
// read and execute for the user, so nothing unelevated can add or change a file between the
// extraction and the setup run. `userSid` is the user's SID in string form; an empty one gives
// the user no entry.
std::wstring WorkFolderSecurityDescriptorText(const std::wstring& userSid);
