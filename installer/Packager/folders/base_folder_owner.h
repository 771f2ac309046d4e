// Whose a base folder is, and whether the product's folders below it may be removed.
#pragma once
#include <string>

// No Win32 here, so the decision is tested natively.

// The owner of a base folder (Program Files, the all-users Start-menu Programs folder), as read
// through its handle.
enum class BaseFolderOwner { NotRead, Administrators, System, TrustedInstaller, CurrentUser, Other };

// The owner's SID in string form ("S-1-5-32-544"), and this process's user in the same form
// (either may be empty when it could not be read).
BaseFolderOwner ClassifyBaseFolderOwner(const std::wstring& ownerSid, const std::wstring& currentUserSid);

// Whether the cleanup may remove empty product folders below a base owned by `owner`: only
// below a folder that Administrators, SYSTEM or TrustedInstaller own, which no one else can
// take over or open up. `descriptorsKept` is false on a platform that keeps no descriptors for
// files and reports the current user as every file's owner (Wine): there that answer is all
// there is, and it stands in for an administrative owner.
bool MayRemoveBelowBase(BaseFolderOwner owner, bool descriptorsKept);
