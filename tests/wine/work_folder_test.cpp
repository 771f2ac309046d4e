// The work folder no one else controls, and runs under a hostile file system, under Wine.
#include <gtest/gtest.h>

#include <aclapi.h>

#include "launcher_process.h"
#include "payload/work_folder_win32.h"
#include "registry_fixture.h"
#include "unix_links.h"

namespace {

class HostileFileSystem : public ::testing::Test {
 protected:
  void SetUp() override { temp_ = FreshScratchFolder(L"hostile"); }

  ProcessOutcome Run(const std::wstring& args, const std::wstring& temp,
                     std::vector<std::pair<std::wstring, std::wstring>> env = {}) {
    DeleteFileW((temp_ + L"\\report.txt").c_str());
    return RunProcess(LauncherRunOptions(args, temp, temp_ + L"\\report.txt", std::move(env)));
  }
  std::wstring WorkFolder() const { return temp_ + L"\\" + kProductCode; }
  std::vector<std::string> ReportedFiles() const {
    std::vector<std::string> files;
    const Report report = ReadReport(temp_ + L"\\report.txt");
    for (auto it = report.lower_bound("file"); it != report.upper_bound("file"); ++it) {
      files.push_back(it->second.substr(0, it->second.find('|')));
    }
    return files;
  }

  std::wstring temp_;
};

TEST_F(HostileFileSystem, LeftoversInTheWorkFolderNeverReachTheSetup) {
  CreateDirectoryW(WorkFolder().c_str(), nullptr);
  CreateDirectoryW((WorkFolder() + L"\\pqusb").c_str(), nullptr);
  WriteFileBytes(WorkFolder() + L"\\version.dll", "planted");
  WriteFileBytes(WorkFolder() + L"\\pqusb\\Setup.exe", "planted");
  SetFileAttributesW((WorkFolder() + L"\\pqusb\\Setup.exe").c_str(), FILE_ATTRIBUTE_READONLY);
  const ProcessOutcome outcome = Run(L"-s1", temp_);
  EXPECT_EQ(outcome.exitCode, 0u);
  const std::vector<std::string> files = ReportedFiles();
  ASSERT_FALSE(files.empty()) << "the setup did not run";
  for (const std::string& file : files) EXPECT_NE(file, "version.dll");
  EXPECT_FALSE(FolderExists(WorkFolder()));
}

TEST_F(HostileFileSystem, LinkAtTheWorkFolderPlaceNeverLeadsOutside) {
  const std::wstring outside = temp_ + L"\\outside";
  CreateDirectoryW(outside.c_str(), nullptr);
  WriteFileBytes(outside + L"\\keep.txt", "keep");
  ASSERT_TRUE(MakeFolderLink(WorkFolder(), outside));
  const ProcessOutcome outcome = Run(L"-s1", temp_);
  EXPECT_FALSE(outcome.timedOut);
  // The outside folder is untouched: nothing written into it, nothing deleted.
  EXPECT_EQ(ReadFileBytes(outside + L"\\keep.txt"), "keep");
  EXPECT_FALSE(FileExists(outside + L"\\setup.exe"));
  if (IsLinkAt(WorkFolder())) {
    // Wine 8 cannot remove a folder link from the Windows side: the folder could not be made
    // new, so the run refuses with 1001 rather than write through the link.
    EXPECT_EQ(outcome.exitCode, 1001u);
    RemoveFolderLink(WorkFolder());
  } else {
    EXPECT_EQ(outcome.exitCode, 0u);
  }
}

TEST_F(HostileFileSystem, BaseFolderThatDoesNotExistEndsWith1001) {
  const ProcessOutcome outcome = Run(L"-s1", temp_ + L"\\no\\such\\folder");
  EXPECT_EQ(outcome.exitCode, 1001u);
  EXPECT_TRUE(outcome.boxes.empty());
  EXPECT_FALSE(FolderExists(temp_ + L"\\no"));
}

TEST_F(HostileFileSystem, LongTempPathsEndWithTheirDefinedCodes) {
  for (std::size_t length : {200u, 215u, 230u, 260u, 300u}) {
    std::wstring temp = temp_;
    while (temp.size() < length) {
      temp += L"\\" + std::wstring(std::min<std::size_t>(40, length - temp.size() + 1), L'd');
      CreateDirectoryW(temp.c_str(), nullptr);
    }
    const ProcessOutcome outcome = Run(L"-s1", temp);
    EXPECT_FALSE(outcome.timedOut) << length;
    // Either the whole install fits, or the run refuses before starting anything.
    EXPECT_TRUE(outcome.exitCode == 0 || outcome.exitCode == 1001) << length << " gave " << outcome.exitCode;
    EXPECT_EQ(outcome.exitCode == 0, FileExists(temp_ + L"\\report.txt")) << length;
  }
}

TEST_F(HostileFileSystem, FileHeldOpenWhenTheFolderIsDeletedStillEndsNormally) {
  const ProcessOptions options = LauncherRunOptions(
      L"-s1", temp_, temp_ + L"\\report.txt", {{L"STANDIN_SETUP_SLEEP_MS", L"2000"}, {L"STANDIN_SETUP_CODES", L"12"}});
  RunningProcess running;
  ASSERT_TRUE(StartProcess(options, running));
  ASSERT_TRUE(WaitUntil([&] { return FileExists(temp_ + L"\\report.txt"); }));
  const std::wstring held = WorkFolder() + L"\\manual\\EN\\ReadMeE.txt";
  HANDLE file = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const ProcessOutcome outcome = WaitForOutcome(running, 60000);
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exitCode, 12u);
  // The file in use stays; everything that could go has gone.
  EXPECT_TRUE(FileExists(held));
  EXPECT_FALSE(FileExists(WorkFolder() + L"\\setup.exe"));
  CloseHandle(file);
}

TEST(WorkFolderSecurity, ProtectedListGivesOnlyAdministratorsAndSystemFullControl) {
  PSECURITY_DESCRIPTOR descriptor = BuildWorkFolderSecurityDescriptor();
  ASSERT_NE(descriptor, nullptr);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED);
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
  ASSERT_TRUE(present);
  ASSERT_NE(dacl, nullptr);
  ASSERT_EQ(dacl->AceCount, 3);

  BYTE adminSid[SECURITY_MAX_SID_SIZE];
  BYTE systemSid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof adminSid;
  CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, adminSid, &size);
  size = sizeof systemSid;
  CreateWellKnownSid(WinLocalSystemSid, nullptr, systemSid, &size);
  for (WORD i = 0; i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
    EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(ace->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE),
              OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    PSID sid = &ace->SidStart;
    if (EqualSid(sid, adminSid) || EqualSid(sid, systemSid)) {
      EXPECT_EQ(ace->Mask, static_cast<DWORD>(FILE_ALL_ACCESS)) << i;
    } else {
      // The user: read and execute, nothing that writes, deletes or changes the list.
      EXPECT_EQ(ace->Mask, static_cast<DWORD>(FILE_GENERIC_READ | FILE_GENERIC_EXECUTE)) << i;
    }
  }
  LocalFree(descriptor);
}

}  // namespace
