// Tests of the work folder's access list and the protection choice.
#include <gtest/gtest.h>

#include "work_folder/work_folder_security.h"

namespace {

TEST(WorkFolderSecurity, ProtectedListOwnedByAdministratorsForAdministratorsAndSystemOnly) {
  EXPECT_EQ(WorkFolderSecurityDescriptorText(), L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)");
}

// Elevated, a descriptor that cannot be had refuses the folder rather than leave it open to
// anything unelevated; unelevated, the user's own temp folder needs none.
TEST(WorkFolderSecurity, ElevatedRunsFailClosed) {
  const struct {
    bool elevated;
    bool descriptorBuilt;
    WorkFolderProtection expected;
  } cases[] = {
      {true, true, WorkFolderProtection::Protected},
      {true, false, WorkFolderProtection::Refuse},
      {false, true, WorkFolderProtection::Unprotected},
      {false, false, WorkFolderProtection::Unprotected},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseWorkFolderProtection(c.elevated, c.descriptorBuilt), c.expected)
        << "elevated " << c.elevated << ", descriptor " << c.descriptorBuilt;
  }
}

// What the launcher reads back from the folder it made, on a platform that keeps descriptors
// and on one that shows a descriptor made from the Unix mode (every process the same user).
TEST(WorkFolderSecurity, ReadBackDescriptorIsJudged) {
  constexpr std::uint32_t kFullControl = 0x001F01FF;
  constexpr std::uint32_t kReadExecute = 0x001200A9;
  const AccessEntryFacts admins{true, false, Trustee::Administrators, kFullControl};
  const AccessEntryFacts system{true, false, Trustee::System, kFullControl};
  const auto facts = [&](Trustee owner, bool isProtected, std::vector<AccessEntryFacts> extra) {
    DescriptorFacts made;
    made.owner = owner;
    made.hasAccessList = true;
    made.listProtected = isProtected;
    made.entries = {admins, system};
    made.entries.insert(made.entries.end(), extra.begin(), extra.end());
    return made;
  };
  DescriptorFacts noList = facts(Trustee::Administrators, true, {});
  noList.hasAccessList = false;
  noList.entries.clear();
  const struct {
    const char* name;
    DescriptorFacts facts;
    bool kept;
    bool expected;
  } cases[] = {
      {"as made", facts(Trustee::Administrators, true, {}), true, true},
      {"owned by SYSTEM", facts(Trustee::System, true, {}), true, true},
      {"owned by the user", facts(Trustee::CurrentUser, true, {}), true, false},
      {"owned by someone else", facts(Trustee::Other, true, {}), true, false},
      {"list not protected", facts(Trustee::Administrators, false, {}), true, false},
      {"no list at all (a file system without access lists)", noList, true, false},
      {"user may read and run", facts(Trustee::Administrators, true, {{true, false, Trustee::CurrentUser, kReadExecute}}),
       true, true},
      {"user may add files", facts(Trustee::Administrators, true, {{true, false, Trustee::CurrentUser, 0x0002}}), true,
       false},
      {"others may add sub-folders", facts(Trustee::Administrators, true, {{true, false, Trustee::Other, 0x0004}}), true,
       false},
      {"others may delete", facts(Trustee::Administrators, true, {{true, false, Trustee::Other, 0x00010000}}), true,
       false},
      {"others may change the list", facts(Trustee::Administrators, true, {{true, false, Trustee::Other, 0x00040000}}),
       true, false},
      {"others may take ownership", facts(Trustee::Administrators, true, {{true, false, Trustee::Other, 0x00080000}}),
       true, false},
      {"others may write generically", facts(Trustee::Administrators, true, {{true, false, Trustee::Other, 0x40000000}}),
       true, false},
      {"others denied writing", facts(Trustee::Administrators, true, {{false, false, Trustee::Other, 0x40000000}}), true,
       true},
      {"an entry of unknown kind", facts(Trustee::Administrators, true, {{true, true, Trustee::System, 0}}), true, false},
      // Made from the Unix mode: the user is every process there, so stands for the owner.
      {"mode-made, owner and user", facts(Trustee::CurrentUser, false, {{true, false, Trustee::CurrentUser, kFullControl}}),
       false, true},
      {"mode-made, world-writable", facts(Trustee::CurrentUser, false, {{true, false, Trustee::Other, 0x0002}}), false,
       false},
      {"mode-made, owned by someone else", facts(Trustee::Other, false, {}), false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsProtectedWorkFolderDescriptor(c.facts, c.kept), c.expected) << c.name;
}

// What the launcher reads back from the base folder it works under (SystemTemp in the system's
// Windows folder): the administrators' own, or refused.
TEST(WorkFolderSecurity, BaseFolderDescriptorIsJudged) {
  constexpr std::uint32_t kFullControl = 0x001F01FF;
  constexpr std::uint32_t kReadExecute = 0x001200A9;
  const auto facts = [](Trustee owner, std::vector<AccessEntryFacts> extra) {
    DescriptorFacts read;
    read.owner = owner;
    read.hasAccessList = true;
    read.entries = {{true, false, Trustee::Administrators, kFullControl}, {true, false, Trustee::System, kFullControl}};
    read.entries.insert(read.entries.end(), extra.begin(), extra.end());
    return read;
  };
  DescriptorFacts noList = facts(Trustee::Administrators, {});
  noList.hasAccessList = false;
  noList.entries.clear();
  const struct {
    const char* name;
    DescriptorFacts facts;
    bool kept;
    bool expected;
  } cases[] = {
      {"as the launcher makes it", facts(Trustee::Administrators, {}), true, true},
      {"owned by SYSTEM", facts(Trustee::System, {}), true, true},
      {"owned by TrustedInstaller", facts(Trustee::TrustedInstaller, {}), true, true},
      {"TrustedInstaller may change it", facts(Trustee::System, {{true, false, Trustee::TrustedInstaller, kFullControl}}),
       true, true},
      {"list inherited, not protected", facts(Trustee::Administrators, {}), true, true},
      {"owned by the user", facts(Trustee::CurrentUser, {}), true, false},
      {"owned by someone else", facts(Trustee::Other, {}), true, false},
      {"no list at all", noList, true, false},
      {"users may read and run", facts(Trustee::Administrators, {{true, false, Trustee::Other, kReadExecute}}), true,
       true},
      {"the user may write", facts(Trustee::Administrators, {{true, false, Trustee::CurrentUser, 0x0002}}), true, false},
      {"others may append", facts(Trustee::Administrators, {{true, false, Trustee::Other, 0x0004}}), true, false},
      {"others may delete", facts(Trustee::Administrators, {{true, false, Trustee::Other, 0x00010000}}), true, false},
      {"others may delete children", facts(Trustee::Administrators, {{true, false, Trustee::Other, 0x0040}}), true,
       false},
      {"others may change the list", facts(Trustee::Administrators, {{true, false, Trustee::Other, 0x00040000}}), true,
       false},
      {"others may take ownership", facts(Trustee::Administrators, {{true, false, Trustee::Other, 0x00080000}}), true,
       false},
      {"others get everything generically", facts(Trustee::Administrators, {{true, false, Trustee::Other, 0x10000000}}),
       true, false},
      {"others denied writing", facts(Trustee::Administrators, {{false, false, Trustee::Other, 0x40000000}}), true, true},
      {"an entry of unknown kind", facts(Trustee::Administrators, {{true, true, Trustee::System, 0}}), true, false},
      // Made from the Unix mode (Wine): the one user of every process stands for the owner.
      {"mode-made, owner only", facts(Trustee::CurrentUser, {{true, false, Trustee::CurrentUser, kFullControl}}), false,
       true},
      {"mode-made, world-writable", facts(Trustee::CurrentUser, {{true, false, Trustee::Other, 0x0002}}), false, false},
      {"mode-made, owned by someone else", facts(Trustee::Other, {}), false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAdministratorsOnlyBaseDescriptor(c.facts, c.kept), c.expected) << c.name;
}

}  // namespace
