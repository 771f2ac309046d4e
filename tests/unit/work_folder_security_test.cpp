#include <gtest/gtest.h>

#include "payload/work_folder_security.h"

namespace {

TEST(WorkFolderSecurity, ProtectedListForAdministratorsSystemAndReadingUser) {
  EXPECT_EQ(WorkFolderSecurityDescriptorText(L"S-1-5-21-1-2-3-1001"),
            L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;S-1-5-21-1-2-3-1001)");
  EXPECT_EQ(WorkFolderSecurityDescriptorText(L""), L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)");
}

}  // namespace
