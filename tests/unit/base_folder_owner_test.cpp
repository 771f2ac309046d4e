// Tests of the owner decision for the base folders of the product's folders.
#include <gtest/gtest.h>

#include <string>

#include "folders/base_folder_owner.h"

namespace {

constexpr wchar_t kUser[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";

TEST(BaseFolderOwner, ClassifiesTheWellKnownOwners) {
  const struct {
    std::wstring sid;
    BaseFolderOwner expected;
  } cases[] = {
      {L"S-1-5-32-544", BaseFolderOwner::Administrators},
      {L"S-1-5-18", BaseFolderOwner::System},
      {L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", BaseFolderOwner::TrustedInstaller},
      {kUser, BaseFolderOwner::CurrentUser},
      {L"S-1-5-32-545", BaseFolderOwner::Other},  // Users
      {L"S-1-1-0", BaseFolderOwner::Other},       // Everyone
      {L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478465", BaseFolderOwner::Other},
      {L"S-1-5-32-5440", BaseFolderOwner::Other},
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
