// Tests of the owner decision for the base folders of the product's folders.
#include <gtest/gtest.h>

#include <string>

#include "folders/base_folder_owner.h"
#include "support/trusted_installer_sid.h"

namespace {

constexpr wchar_t kUser[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";

// TrustedInstaller's SID as the system writes it, from the constant the launcher's checks use,
// and spellings near it: `tail` follows the sub-authorities, `last` replaces the fifth.
std::wstring TrustedInstallerSid(const std::wstring& tail = L"", std::wstring last = L"") {
  if (last.empty()) last = std::to_wstring(kTrustedInstallerSubAuthorities[4]);
  std::wstring text = L"S-1-5-80";
  for (int i = 0; i < 4; ++i) text += L"-" + std::to_wstring(kTrustedInstallerSubAuthorities[i]);
  return text + L"-" + last + tail;
}

TEST(BaseFolderOwner, ClassifiesTheWellKnownOwners) {
  const std::wstring lastPart = std::to_wstring(kTrustedInstallerSubAuthorities[4]);
  const struct {
    std::wstring sid;
    BaseFolderOwner expected;
  } cases[] = {
      {L"S-1-5-32-544", BaseFolderOwner::Administrators},
      {L"S-1-5-18", BaseFolderOwner::System},
      {TrustedInstallerSid(), BaseFolderOwner::TrustedInstaller},
      {kUser, BaseFolderOwner::CurrentUser},
      {L"S-1-5-32-545", BaseFolderOwner::Other},  // Users
      {L"S-1-1-0", BaseFolderOwner::Other},       // Everyone
      {L"S-1-5-32-5440", BaseFolderOwner::Other},
      {L"S-1-5-80", BaseFolderOwner::Other},
      // Near TrustedInstaller's: another service, one part more or less, another spelling.
      {TrustedInstallerSid(L"", std::to_wstring(kTrustedInstallerSubAuthorities[4] + 1)), BaseFolderOwner::Other},
      {TrustedInstallerSid(L"", lastPart.substr(0, lastPart.size() - 1)), BaseFolderOwner::Other},
      {TrustedInstallerSid(L"", L"0" + lastPart), BaseFolderOwner::Other},
      {TrustedInstallerSid(L"-0"), BaseFolderOwner::Other},
      {TrustedInstallerSid(L"-"), BaseFolderOwner::Other},
      {TrustedInstallerSid(L" "), BaseFolderOwner::Other},
      {TrustedInstallerSid().substr(0, TrustedInstallerSid().size() - lastPart.size() - 1), BaseFolderOwner::Other},
      {L"S-1-5-81" + TrustedInstallerSid().substr(8), BaseFolderOwner::Other},
      {L"", BaseFolderOwner::NotRead},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClassifyBaseFolderOwner(c.sid, kUser), c.expected) << std::string(c.sid.begin(), c.sid.end());
  }
  // A user whose SID could not be read is no match for anything.
  EXPECT_EQ(ClassifyBaseFolderOwner(kUser, L""), BaseFolderOwner::Other);
}

TEST(BaseFolderOwner, OnlyAdministrativeOwnersLetTheProductFoldersGo) {
  using O = BaseFolderOwner;
  const struct {
    BaseFolderOwner owner;
    bool kept;      // where the system keeps descriptors (Windows)
    bool madeUp;    // where every file shows the current user as owner (Wine)
  } cases[] = {
      {O::Administrators, true, true}, {O::System, true, true}, {O::TrustedInstaller, true, true},
      {O::CurrentUser, false, true},   {O::Other, false, false}, {O::NotRead, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.owner));
    EXPECT_EQ(MayRemoveBelowBase(c.owner, true), c.kept);
    EXPECT_EQ(MayRemoveBelowBase(c.owner, false), c.madeUp);
  }
}

}  // namespace
