// Who the launcher runs as: the administrator check.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Non-zero when the token this process runs with has the Administrators group enabled.
int IsUserAdministrator();

// The token's user, kept in `buffer`; null when it cannot be read.
PSID CurrentUserSid(std::vector<BYTE>& buffer);

// A SID in string form; empty when there is none or it cannot be converted.
std::wstring SidText(PSID sid);
