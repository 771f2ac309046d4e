// Tests of FixedPath: what does not fit is refused and the content kept.
#include <gtest/gtest.h>

#include <string>

#include "payload/fixed_path.h"

namespace {

TEST(FixedPath, RefusesWhatDoesNotFitAndKeepsItsContent) {
  FixedPath<8> path;
  EXPECT_TRUE(path.Assign(L"C:\\abc"));  // 6 characters + terminator
  EXPECT_TRUE(path.Append(L"d"));        // 7 + terminator fills the buffer exactly
  EXPECT_STREQ(path.c_str(), L"C:\\abcd");
  EXPECT_FALSE(path.Append(L"e"));
  EXPECT_STREQ(path.c_str(), L"C:\\abcd");
  EXPECT_FALSE(path.Assign(L"12345678"));
  EXPECT_STREQ(path.c_str(), L"");
  EXPECT_EQ(path.length(), 0u);
}

TEST(FixedPath, SetupProgramPathLimit) {
  // A work folder of 250 characters leaves exactly room for "setup.exe" and the terminator.
  const std::wstring fits(250, L'a');
  const std::wstring tooLong(251, L'a');
  FixedPath<kMaxPath> path;
  EXPECT_TRUE(path.Assign(fits.c_str()) && path.Append(L"setup.exe"));
  EXPECT_EQ(path.length(), 259u);
  EXPECT_TRUE(path.Assign(tooLong.c_str()));
  EXPECT_FALSE(path.Append(L"setup.exe"));
}

}  // namespace
