// Runs of the built launcher whose work folder's base lies on a file system too small for its
// payload: a tmpfs of a few pages mounted over the prefix's SystemTemp (or, for the settings
// file alone, over a scratch folder). The tests run as root, and Wine starts
// Unix programs through CreateProcess, so the test mounts it itself; where mounting is not
// allowed the tests are skipped and say so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folder_handles.h"
#include "launcher_process.h"
#include "ports/ports_file_win32.h"
#include "unix_links.h"

namespace {

constexpr unsigned long long kPage = 4096;

unsigned long long RoundUpToPage(unsigned long long bytes) { return (bytes + kPage - 1) / kPage * kPage; }

std::string UnixPath(const std::wstring& windowsPath) { return UnixPathOf(windowsPath); }

// Starts a shell command line. Wine neither waits for a Unix program nor hands on its exit
// status, so callers wait for the command's effect instead.
void StartUnixShell(const std::string& command) {
  std::wstring commandLine = L"/bin/sh -c \"" + Wide(command) + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(L"Z:\\bin\\sh", &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return;
  }
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
}

unsigned long long FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The size of the file system that holds `folder`, 0 when it cannot be read.
unsigned long long FileSystemSize(const std::wstring& folder) {
  ULARGE_INTEGER available = {};
  ULARGE_INTEGER total = {};
  ULARGE_INTEGER free = {};
  return GetDiskFreeSpaceExW((folder + L"\\").c_str(), &available, &total, &free) ? total.QuadPart : 0;
}

// Polls for up to ten seconds until `done` holds.
template <typename Done>
bool WaitUntil(Done done) {
  for (int i = 0; i < 200; ++i) {
    if (done()) return true;
    Sleep(50);
  }
  return done();
}

class SmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_ = FreshScratchFolder(L"small-disk");
    logs_ = FreshScratchFolder(L"small-disk-logs");
  }
  void TearDown() override {
    if (mounted_) {
      // Lazy: Wine's server may still hold a descriptor of a file just closed on it; the mount
      // goes from the tree at once and the memory with the last descriptor.
      StartUnixShell("umount -l '" + UnixPath(disk_) + "'");
      if (!WaitUntil([this] { return FileSystemSize(disk_) != mountedBytes_; })) {
        ADD_FAILURE() << "the small file system on " << UnixPath(disk_) << " could not be unmounted";
      }
    }
    if (disk_ != SystemTempFolder()) RemoveTree(disk_);
    RemoveTree(logs_);
  }

  // The launcher's runs: the small file system goes where their work folder goes.
  void UseSystemTemp() {
    RemoveWorkFolderLeftovers();
    CreateDirectoryW(SystemTempFolder().c_str(), nullptr);
    RemoveTree(disk_);
    disk_ = SystemTempFolder();
  }

  // Mounts a tmpfs of `bytes` (a whole number of pages) over `disk_`, writable by its owner
  // only (as the launcher asks of its base); false when the system does not allow it.
  bool Mount(unsigned long long bytes) {
    StartUnixShell("mount -t tmpfs -o size=" + std::to_string(bytes) + ",mode=0755 launcher-small-disk '" +
                   UnixPath(disk_) + "'");
    mounted_ = WaitUntil([this, bytes] { return FileSystemSize(disk_) == bytes; });
    mountedBytes_ = bytes;
    return mounted_;
  }

  // Nothing of the run is left: no entry, and every byte free again.
  void ExpectDiskAsFound() {
    const std::vector<std::wstring> left = FolderEntries(disk_);
    EXPECT_TRUE(left.empty()) << "left behind: " << (left.empty() ? std::string() : Utf8(left.front()));
    ULARGE_INTEGER available = {};
    ULARGE_INTEGER total = {};
    ULARGE_INTEGER free = {};
    ASSERT_TRUE(GetDiskFreeSpaceExW((disk_ + L"\\").c_str(), &available, &total, &free));
    EXPECT_EQ(free.QuadPart, total.QuadPart);
  }

  std::wstring disk_;
  std::wstring logs_;
  bool mounted_ = false;
  unsigned long long mountedBytes_ = 0;
};

#define MOUNT_OR_SKIP(bytes)                                                                        \
  if (!Mount(bytes)) {                                                                              \
    GTEST_SKIP() << "cannot mount a " << (bytes) << "-byte tmpfs on " << UnixPath(disk_)           \
                 << " (mounting needs root and a system that allows it); the small-disk run is not tested"; \
  }

// 4 MiB take the setup program and the first files but not the 20 MB payload: the setup must not
// run on what did fit.
TEST_F(SmallDisk, InstallWhosePayloadDoesNotFitRunsNothingAndLeavesNothing) {
  const unsigned long long setupSize = FileSize(PayloadDir() + L"\\setup.exe");
  ASSERT_GT(setupSize, 0u);
  ASSERT_LT(setupSize, 1024u * 1024u) << "the setup program itself must fit, or the test shows less";
  UseSystemTemp();
  MOUNT_OR_SKIP(4ull * 1024 * 1024);

  const struct {
    const char* name;
    const wchar_t* args;
    std::size_t boxes;
  } cases[] = {
      {"silent", L"-s1", 0},
      {"interactive", L"", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring report = logs_ + L"\\report.txt";
    DeleteFileW(report.c_str());
    const ProcessOutcome outcome = RunProcess(LauncherRunOptions(c.args, disk_, report));
    ASSERT_TRUE(outcome.started);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 1001u);
    ASSERT_EQ(outcome.boxes.size(), c.boxes);
    if (c.boxes == 1) {
      EXPECT_EQ(outcome.boxes[0].text, L"Installation failed.");
    }
    EXPECT_FALSE(FileExists(report)) << "the setup ran on a partial payload";
    ExpectDiskAsFound();
  }
}

// Room for both port-emulator setups and one page of the library, which is written last: the
// setup the flow would run is whole, the library cut short. Nothing may be loaded or run.
TEST_F(SmallDisk, CleanupWhosePayloadDoesNotFitRunsNothingAndLeavesNothing) {
  const unsigned long long setup32 = FileSize(PayloadDir() + L"\\cleanup\\VPESetup32.exe");
  const unsigned long long setup64 = FileSize(PayloadDir() + L"\\cleanup\\VPESetup64.exe");
  const unsigned long long library = FileSize(PayloadDir() + L"\\cleanup\\PQCOMUSBCLN.dll");
  ASSERT_GT(setup32, 0u);
  ASSERT_GT(setup64, 0u);
  ASSERT_GT(library, kPage) << "the library must not fit into the spare page";
  UseSystemTemp();
  MOUNT_OR_SKIP(RoundUpToPage(setup32) + RoundUpToPage(setup64) + kPage);

  const ProcessOutcome outcome = RunProcess(CleanupRunOptions(disk_, logs_));

  ASSERT_TRUE(outcome.started);
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exitCode, 1001u);
  EXPECT_TRUE(outcome.boxes.empty());
  EXPECT_FALSE(FileExists(logs_ + L"\\cleanup.log")) << "the cleanup library was called";
  EXPECT_FALSE(FileExists(logs_ + L"\\emulator.log")) << "a port-emulator setup ran";
  ExpectDiskAsFound();
}

// The settings file's last bytes reach the disk only when it is closed: a full disk must show as
// a file not written, not pass as one.
TEST_F(SmallDisk, PortsFileOnAFullDiskIsNotWritten) {
  MOUNT_OR_SKIP(kPage);
  const std::wstring filler = disk_ + L"\\filler";
  WriteFileBytes(filler, std::string(kPage, 'x'));
  ASSERT_EQ(FileSize(filler), kPage);

  EXPECT_FALSE(WritePortsFileInto(disk_ + L"\\"));

  DeleteFileW(filler.c_str());
  EXPECT_TRUE(WritePortsFileInto(disk_ + L"\\"));
  EXPECT_EQ(ReadFileBytes(disk_ + L"\\PORTS.dat").substr(0, 9), "[PORTS]\r\n");
}

}  // namespace
