// Tests of the work folder's names: the plain-name check and move-aside names.
#include <gtest/gtest.h>

#include <set>

#include "payload/work_folder_names.h"

namespace {

TEST(WorkFolderNames, OnlyAPlainNameCanBeTheWorkFolder) {
  EXPECT_TRUE(IsPlainFolderName(L"{5B1E02C4-7D9A-4E63-9F28-C0A4D1B76E35}"));
  for (const wchar_t* name : {L"", L".", L"..", L"a\\b", L"\\", L"a/b", L"C:", L"x*", L"x?", L"a|b"}) {
    EXPECT_FALSE(IsPlainFolderName(name)) << "'" << std::string(name, name + std::char_traits<wchar_t>::length(name))
                                          << "'";
  }
}

TEST(WorkFolderNames, MoveAsideNamesAreSiblingsAndDistinct) {
  const std::wstring code = L"{5B1E02C4-7D9A-4E63-9F28-C0A4D1B76E35}";
  EXPECT_EQ(MoveAsideName(code, 0x1a2b, 0xffffffffu, 0), code + L".1a2b-ffffffff-0.old");
  std::set<std::wstring> names;
  for (std::uint32_t pid : {1u, 2u}) {
    for (std::uint32_t tick : {0u, 0x10u}) {
      for (std::uint32_t attempt : {0u, 1u, 0x10u}) {
        const std::wstring name = MoveAsideName(code, pid, tick, attempt);
        EXPECT_TRUE(IsPlainFolderName(name));
        EXPECT_EQ(name.rfind(code + L".", 0), 0u);
        names.insert(name);
      }
    }
  }
  EXPECT_EQ(names.size(), 12u);
}

}  // namespace
