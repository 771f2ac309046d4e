// The work folder's access list for an elevated launcher, and how the folder is made.
#pragma once
#include <string>

// The access list of a work folder made by an elevated launcher, in SDDL: owned by
// Administrators (so the user is not the owner, who could change the list), protected (nothing
// inherited from the user-writable temp folder), full control for Administrators and SYSTEM,
// read and execute for the user, so nothing unelevated can add or change a file between the
// extraction and the setup run. `userSid` is the user's SID in string form; an empty one gives
// the user no entry.
std::wstring WorkFolderSecurityDescriptorText(const std::wstring& userSid);

// How the work folder is made. Elevated, the folder is made protected or not at all: an
// unprotected folder would let anything unelevated replace what the elevated launcher runs.
enum class WorkFolderProtection { Unprotected, Protected, Refuse };
WorkFolderProtection ChooseWorkFolderProtection(bool elevated, bool descriptorBuilt);
