// Tests of the work folder's access list and the protection choice.
#include <gtest/gtest.h>

#include "payload/work_folder_security.h"

namespace {

TEST(WorkFolderSecurity, ProtectedListOwnedByAdministratorsForAdministratorsSystemAndReadingUser) {
  EXPECT_EQ(WorkFolderSecurityDescriptorText(L"S-1-5-21-1-2-3-1001"),
            L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;S-1-5-21-1-2-3-1001)");
  EXPECT_EQ(WorkFolderSecurityDescriptorText(L""), L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)");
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

}  // namespace
