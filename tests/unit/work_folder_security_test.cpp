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

// What the launcher reads back from the work folder it made and from the base it makes it in
// (SystemTemp in the system's Windows folder), on a platform that keeps descriptors and on one
// that shows a descriptor made from the Unix mode (every process the same user). Each row says
// what both checks make of it: the base may be the system's own (TrustedInstaller's, its list
// inherited), the folder the launcher made never is.
TEST(WorkFolderSecurity, ReadBackDescriptorsAreJudged) {
  constexpr std::uint32_t kFullControl = 0x001F01FF;
  constexpr std::uint32_t kReadExecute = 0x001200A9;  // read data, attributes, EA; run; synchronize
  using T = Trustee;
  const auto allow = [](Trustee who, std::uint32_t mask) { return AccessEntryFacts{true, false, who, mask}; };
  // Administrators and SYSTEM with full control, and `extra`.
  const auto facts = [&](Trustee owner, std::vector<AccessEntryFacts> extra, bool isProtected = true) {
    DescriptorFacts read;
    read.owner = owner;
    read.hasAccessList = true;
    read.listProtected = isProtected;
    read.entries = {allow(T::Administrators, kFullControl), allow(T::System, kFullControl)};
    read.entries.insert(read.entries.end(), extra.begin(), extra.end());
    return read;
  };
  DescriptorFacts noList = facts(T::Administrators, {});
  noList.hasAccessList = false;
  noList.entries.clear();
  const struct {
    const char* name;
    DescriptorFacts facts;
    bool kept;
    bool workFolder;  // IsProtectedWorkFolderDescriptor
    bool base;        // IsAdministratorsOnlyBaseDescriptor
  } cases[] = {
      {"as made", facts(T::Administrators, {}), true, true, true},
      {"owned by SYSTEM", facts(T::System, {}), true, true, true},
      {"owned by TrustedInstaller", facts(T::TrustedInstaller, {}), true, false, true},
      {"TrustedInstaller may change it", facts(T::System, {allow(T::TrustedInstaller, kFullControl)}), true, false, true},
      {"TrustedInstaller may read and run", facts(T::System, {allow(T::TrustedInstaller, kReadExecute)}), true, true,
       true},
      {"owned by the user", facts(T::CurrentUser, {}), true, false, false},
      {"owned by someone else", facts(T::Other, {}), true, false, false},
      {"list inherited, not protected", facts(T::Administrators, {}, false), true, false, true},
      {"no list at all (a file system without access lists)", noList, true, false, false},
      {"the user may read and run", facts(T::Administrators, {allow(T::CurrentUser, kReadExecute)}), true, true, true},
      {"users may read and run", facts(T::Administrators, {allow(T::Other, kReadExecute)}), true, true, true},
      // Each right that changes the folder or what is in it, given alone.
      {"the user may add files", facts(T::Administrators, {allow(T::CurrentUser, 0x0002)}), true, false, false},
      {"others may add sub-folders", facts(T::Administrators, {allow(T::Other, 0x0004)}), true, false, false},
      {"others may write extended attributes", facts(T::Administrators, {allow(T::Other, 0x0010)}), true, false, false},
      {"others may delete children", facts(T::Administrators, {allow(T::Other, 0x0040)}), true, false, false},
      {"others may change attributes", facts(T::Administrators, {allow(T::Other, 0x0100)}), true, false, false},
      {"others may delete", facts(T::Administrators, {allow(T::Other, 0x00010000)}), true, false, false},
      {"others may change the list", facts(T::Administrators, {allow(T::Other, 0x00040000)}), true, false, false},
      {"others may take ownership", facts(T::Administrators, {allow(T::Other, 0x00080000)}), true, false, false},
      {"others get everything generically", facts(T::Administrators, {allow(T::Other, 0x10000000)}), true, false, false},
      {"others may write generically", facts(T::Administrators, {allow(T::Other, 0x40000000)}), true, false, false},
      {"others denied writing", facts(T::Administrators, {{false, false, T::Other, 0x40000000}}), true, true, true},
      {"an entry of unknown kind", facts(T::Administrators, {{true, true, T::System, 0}}), true, false, false},
      // Made from the Unix mode: the user is every process there, so stands for the owner.
      {"mode-made, owner and user", facts(T::CurrentUser, {allow(T::CurrentUser, kFullControl)}, false), false, true,
       true},
      {"mode-made, world-writable", facts(T::CurrentUser, {allow(T::Other, 0x0002)}, false), false, false, false},
      {"mode-made, owned by someone else", facts(T::Other, {}, false), false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsProtectedWorkFolderDescriptor(c.facts, c.kept), c.workFolder) << "work folder: " << c.name;
    EXPECT_EQ(IsAdministratorsOnlyBaseDescriptor(c.facts, c.kept), c.base) << "base: " << c.name;
  }
}

}  // namespace
