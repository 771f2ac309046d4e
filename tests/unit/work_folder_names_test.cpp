// Tests of the work folder's names: the plain-name check and move-aside names.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "work_folder/work_folder_names.h"

namespace {

std::string Printable(const std::wstring& name) {
  std::string text;
  for (const wchar_t c : name) {
    if (c >= 0x20 && c < 0x7F) {
      text.push_back(static_cast<char>(c));
    } else {
      char escaped[16];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      text += escaped;
    }
  }
  return "'" + text + "'";
}

struct NameCase {
  std::wstring name;
  bool plain;
};

TEST(WorkFolderNames, OnlyAPlainNameCanBeTheWorkFolder) {
  const NameCase cases[] = {
      {L"{5B1E02C4-7D9A-4E63-9F28-C0A4D1B76E35}", true},
      {L"", false}, {L".", false}, {L"..", false},
      // Separators, drive colons, wildcards.
      {L"a\\b", false}, {L"\\", false}, {L"a/b", false}, {L"C:", false}, {L"x*", false}, {L"x?", false},
      {L"a|b", false}, {L"a\"b", false}, {L"a<b", false}, {L"a>b", false},
      // Win32 paths strip a trailing dot or space: "code." and "code " would reach "code".
      {L"{5B1E02C4-7D9A-4E63-9F28-C0A4D1B76E35}.", false},
      {L"{5B1E02C4-7D9A-4E63-9F28-C0A4D1B76E35} ", false},
      {L"{5B1E02C4-7D9A-4E63-9F28-C0A4D1B76E35} .", false},
      {L"...", false}, {L" ", false},
      // Inside the name, dots and spaces are ordinary, and so is a leading space.
      {L"a.b", true}, {L"a b", true}, {L" a", true}, {L".a", true},
      // Control characters, U+0000 included (it would end the path early), and DEL.
      {std::wstring(L"a\0b", 3), false}, {L"a\x01", false}, {L"\tcode", false}, {L"a\nb", false},
      {L"a\x1f", false}, {L"a\x7f", false},
      // Device names, in any case, with an extension or trailing spaces before one.
      {L"CON", false}, {L"nul", false}, {L"Aux", false}, {L"PRN", false}, {L"COM1", false}, {L"lpt9", false},
      {L"COM0", false}, {L"CONIN$", false}, {L"conout$", false}, {L"nul.txt", false}, {L"CON .x", false},
      {L"COM1.{5B1E02C4}", false},
      // Names that only begin like a device are plain.
      {L"CONSOLE", true}, {L"COM10", true}, {L"NULL", true}, {L"COMA", true}, {L"xNUL", true},
      // Beyond ASCII: ordinary characters.
      {L"\u00e9t\u00e9", true}, {L"\u4f5c\u696d", true},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(IsPlainFolderName(c.name), c.plain) << Printable(c.name);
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
