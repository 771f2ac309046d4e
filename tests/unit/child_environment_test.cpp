// Tests of the environment the setup programs are handed: the machine's values for the names that
// lead to programs and folders, the run's temporary folder, the sorted block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "environment/child_environment.h"
#include "payload/payload_table.h"
#include "work_folder/work_folder_names.h"

namespace {

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (const wchar_t c : text) narrow += c == L'\0' ? '|' : static_cast<char>(c);
  return narrow;
}

// The fixed table a 32-bit launcher on 64-bit Windows 10 reads from the machine.
const std::vector<MachineVariable> kTable = {
    {L"SystemRoot", L"C:\\Windows"},       {L"windir", L"C:\\Windows"},
    {L"SystemDrive", L"C:"},               {L"ProgramFiles", L"C:\\Program Files (x86)"},
    {L"ProgramData", L"C:\\ProgramData"},  {L"ALLUSERSPROFILE", L"C:\\ProgramData"},
};

// The user's environment of an elevated launcher, with every machine name of it bent towards a
// folder of the user's, besides the variables that are the user's to have.
const std::vector<EnvironmentVariable> kUser = {
    {L"=C:", L"C:\\Users\\eve\\Downloads"},
    {L"Path", L"C:\\Users\\eve\\bin;C:\\Windows\\system32"},
    {L"TEMP", L"C:\\Users\\eve\\t"},
    {L"tmp", L"C:\\Users\\eve\\t"},
    {L"COMSPEC", L"C:\\Users\\eve\\cmd.exe"},
    {L"windir", L"C:\\Users\\eve"},
    {L"PUBLIC", L"C:\\Users\\eve\\pub"},
    {L"programfiles(x86)", L"C:\\Users\\eve\\pf"},
    {L"USERPROFILE", L"C:\\Users\\eve"},
    {L"APPDATA", L"C:\\Users\\eve\\AppData\\Roaming"},
    {L"STANDIN_REPORT", L"C:\\r.txt"},
};

std::wstring ValueOf(const std::vector<EnvironmentVariable>& variables, const std::wstring& name, bool& found) {
  found = false;
  for (const EnvironmentVariable& variable : variables) {
    if (variable.name == name) {
      found = true;
      return variable.value;
    }
  }
  return std::wstring();
}

// Each machine name against one system environment: what the child gets, or nothing. The user's
// value (kUser) is never the answer, whatever the machine has.
TEST(ChildEnvironment, MachineNamesComeFromTheMachineAlone) {
  const std::vector<MachineVariable> system = {
      {L"Path", L"%SystemRoot%\\system32;%SystemRoot%;%SYSTEMROOT%\\System32\\Wbem"},
      {L"ComSpec", L"%SystemRoot%\\system32\\cmd.exe"},
      {L"windir", L"%SystemRoot%"},
      {L"PATHEXT", L".COM;.EXE;.BAT"},
      {L"PUBLIC", L"%%"},                                   // refused: no name
      {L"CommonProgramFiles", L"%JAVA_HOME%\\common"},      // refused: not in the table
      {L"ProgramW6432", L"%ProgramFiles"},                  // refused: never closed
      {L"CommonProgramW6432", L""},                         // nothing to hand on
  };
  const std::vector<EnvironmentVariable> child = ChildVariables(kUser, system, kTable);
  const struct {
    std::wstring name;
    bool present;
    std::wstring value;
  } cases[] = {
      {L"PATH", true, L"C:\\Windows\\system32;C:\\Windows;C:\\Windows\\System32\\Wbem"},
      {L"ComSpec", true, L"C:\\Windows\\system32\\cmd.exe"},
      {L"windir", true, L"C:\\Windows"},
      {L"PATHEXT", true, L".COM;.EXE;.BAT"},
      {L"SystemRoot", true, L"C:\\Windows"},                  // not stored: the table's
      {L"ProgramFiles", true, L"C:\\Program Files (x86)"},
      {L"ALLUSERSPROFILE", true, L"C:\\ProgramData"},
      {L"PUBLIC", false, L""},
      {L"CommonProgramFiles", false, L""},
      {L"ProgramW6432", false, L""},
      {L"CommonProgramW6432", false, L""},
      {L"ProgramFiles(x86)", false, L""},                    // neither stored nor in the table
  };
  for (const auto& c : cases) {
    bool found = false;
    const std::wstring value = ValueOf(child, c.name, found);
    EXPECT_EQ(found, c.present) << Narrow(c.name);
    EXPECT_EQ(Narrow(value), Narrow(c.value)) << Narrow(c.name);
  }
  // Not one of the user's spellings survives beside the machine's.
  for (const wchar_t* userName : {L"Path", L"COMSPEC", L"programfiles(x86)", L"TEMP", L"tmp"}) {
    bool found = false;
    ValueOf(child, userName, found);
    EXPECT_FALSE(found) << Narrow(userName);
  }
}

// A machine that cannot be read (no system environment, no table) hands on none of the names,
// and still every variable that is the user's to set.
TEST(ChildEnvironment, MissingMachineValuesAreLeftOutAndOthersPassOn) {
  const std::vector<EnvironmentVariable> child = ChildVariables(kUser, {}, {});
  std::vector<std::wstring> names;
  for (const EnvironmentVariable& variable : child) names.push_back(variable.name);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"=C:", L"USERPROFILE", L"APPDATA", L"STANDIN_REPORT"}));
  bool found = false;
  EXPECT_EQ(Narrow(ValueOf(child, L"USERPROFILE", found)), "C:\\Users\\eve");
}

TEST(ChildEnvironment, NamesTheMachineDecidesCompareWithoutCase) {
  const struct {
    const wchar_t* name;
    bool machine;
  } cases[] = {
      {L"path", true},      {L"PathExt", true},           {L"COMMONPROGRAMFILES(X86)", true},
      {L"WINDIR", true},    {L"allusersprofile", true},    {L"PATH2", false},
      {L"PAT", false},      {L"TEMP", false},              {L"USERPROFILE", false},
      {L"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsMachineVariableName(c.name), c.machine) << Narrow(c.name);
}

TEST(ChildEnvironment, ParsesTheProcessBlock) {
  const wchar_t block[] = L"=C:=C:\\x\0Path=a;b\0EMPTY=\0NOEQUALS\0A=b=c\0";
  const std::vector<EnvironmentVariable> parsed = ParseEnvironmentBlock(block);
  ASSERT_EQ(parsed.size(), 4u);
  EXPECT_EQ(Narrow(parsed[0].name + L"~" + parsed[0].value), "=C:~C:\\x");
  EXPECT_EQ(Narrow(parsed[1].name + L"~" + parsed[1].value), "Path~a;b");
  EXPECT_EQ(Narrow(parsed[2].name + L"~" + parsed[2].value), "EMPTY~");
  EXPECT_EQ(Narrow(parsed[3].name + L"~" + parsed[3].value), "A~b=c");
  EXPECT_TRUE(ParseEnvironmentBlock(L"").empty());
}

// Sorted as Windows keeps a block (upper-case order, so "_" after any letter and "=C:" first), TEMP
// and TMP the run's folder whatever the variables said, one NUL after each entry and one more.
TEST(ChildEnvironment, BlockIsSortedWithTheRunsTemporaryFolder) {
  const std::vector<EnvironmentVariable> variables = {
      {L"windir", L"C:\\Windows"}, {L"a_b", L"1"}, {L"=C:", L"C:\\"}, {L"Path", L"C:\\Windows"},
      {L"ab", L"2"},               {L"tmp", L"C:\\Users\\eve\\t"},
  };
  std::wstring block;
  ASSERT_TRUE(BuildEnvironmentBlock(variables, L"C:\\Windows\\SystemTemp\\P\\~run-temp\\", block));
  EXPECT_EQ(Narrow(block),
            "=C:=C:\\|ab=2|a_b=1|Path=C:\\Windows|TEMP=C:\\Windows\\SystemTemp\\P\\~run-temp|"
            "TMP=C:\\Windows\\SystemTemp\\P\\~run-temp|windir=C:\\Windows||");
}

// A block that would say something else than was built is not built at all.
TEST(ChildEnvironment, RefusesWhatABlockCannotHold) {
  const std::wstring folder = L"C:\\Windows\\SystemTemp\\P\\~run-temp";
  const struct {
    const char* what;
    std::vector<EnvironmentVariable> variables;
    std::wstring tempFolder;
  } cases[] = {
      {"empty name", {{L"", L"x"}}, folder},
      {"= inside a name", {{L"A=B", L"x"}}, folder},
      {"NUL in a value", {{L"A", std::wstring(L"x\0y", 3)}}, folder},
      {"NUL in a name", {{std::wstring(L"A\0B", 3), L"x"}}, folder},
      {"one name twice", {{L"Foo", L"1"}, {L"FOO", L"2"}}, folder},
      {"no temporary folder", {{L"A", L"x"}}, L""},
      {"a relative folder", {{L"A", L"x"}}, L"t"},
      {"a share", {{L"A", L"x"}}, L"\\\\server\\share\\t"},
  };
  for (const auto& c : cases) {
    std::wstring block = L"untouched";
    EXPECT_FALSE(BuildEnvironmentBlock(c.variables, c.tempFolder, block)) << c.what;
    EXPECT_EQ(Narrow(block), "untouched") << c.what;
  }
}

}  // namespace

namespace {

std::wstring UpperName(std::wstring name) {
  for (wchar_t& c : name) c = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
  return name;
}

// Nothing the payload writes can land on the run's temporary folder or stand where it is made.
TEST(RunTempFolderName, IsPlainAndNoNameOfThePayload) {
  EXPECT_TRUE(IsPlainFolderName(kRunTempFolderName));
  const std::wstring temp = UpperName(kRunTempFolderName);
  for (std::size_t row = 1; row < kPayloadFolderCount; ++row) {
    EXPECT_NE(UpperName(PayloadFolderName(row)), temp) << row;
  }
  for (const PayloadEntry& entry : InstallPayload) EXPECT_NE(UpperName(entry.fileName), temp) << entry.row;
  for (const PayloadEntry& entry : CleanupPayload) EXPECT_NE(UpperName(entry.fileName), temp) << entry.resourceId;
}

}  // namespace
