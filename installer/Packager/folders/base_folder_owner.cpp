// The owner decision for the base folders of the product's folders.
#include "folders/base_folder_owner.h"

#include "support/trusted_installer_sid.h"

namespace {

constexpr wchar_t kAdministratorsSid[] = L"S-1-5-32-544";
constexpr wchar_t kSystemSid[] = L"S-1-5-18";

}  // namespace

BaseFolderOwner ClassifyBaseFolderOwner(const std::wstring& ownerSid, const std::wstring& currentUserSid) {
  // Has to come before the comparison with the current user: if neither SID could be read, two
  // empty strings would match and give CurrentUser.
  if (ownerSid.empty()) return BaseFolderOwner::NotRead;
  if (ownerSid == kAdministratorsSid) return BaseFolderOwner::Administrators;
  if (ownerSid == kSystemSid) return BaseFolderOwner::System;
  if (IsTrustedInstallerSidText(ownerSid)) return BaseFolderOwner::TrustedInstaller;
  // Tested after the administrative owners, so a process running as SYSTEM gets System for a
  // folder SYSTEM owns, and descriptorsKept then plays no part.
  if (ownerSid == currentUserSid) return BaseFolderOwner::CurrentUser;
  return BaseFolderOwner::Other;
}

bool MayRemoveBelowBase(BaseFolderOwner owner, bool descriptorsKept) {
  switch (owner) {
    case BaseFolderOwner::Administrators:
    case BaseFolderOwner::System:
    case BaseFolderOwner::TrustedInstaller:
      return true;
    case BaseFolderOwner::CurrentUser:
      return !descriptorsKept;
    case BaseFolderOwner::NotRead:
    case BaseFolderOwner::Other:
      return false;
  }
  // Reached only by a value that is none of the enumerators, which refuses the removal.
  return false;
}
