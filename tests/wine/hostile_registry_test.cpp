// PORTS.dat and the start-up checks against a registry no one cleaned up, under Wine.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>

#include "folder_handles.h"
#include "launcher_process.h"
#include "ports/ports_file_win32.h"
#include "registry_fixture.h"

namespace {

const wchar_t kRootPorts[] = L"SYSTEM\\CurrentControlSet\\Enum\\Root\\PORTS";

class HostileRegistry : public ::testing::Test {
 protected:
  // The parents the port keys create on the way go again with them, so no later test (nor a
  // later run on the same prefix) finds them.
  void SetUp() override {
    for (const std::wstring& parent : {std::wstring(L"SYSTEM\\CurrentControlSet\\Enum\\Root"), std::wstring(kRootPorts)}) {
      if (!RegistryKeyExists(HKEY_LOCAL_MACHINE, parent)) missingParents_.push_back(parent);
    }
  }
  void TearDown() override {
    for (const std::wstring& key : created_) DeleteRegistryTree(HKEY_LOCAL_MACHINE, key);
    for (auto it = missingParents_.rbegin(); it != missingParents_.rend(); ++it) {
      EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, it->c_str()), ERROR_SUCCESS) << Utf8(*it);
    }
  }
  std::wstring Port(int index) {
    wchar_t name[16];
    swprintf(name, 16, L"%04d", 5000 + index);
    const std::wstring key = std::wstring(kRootPorts) + L"\\" + name;
    created_.push_back(key);
    return key;
  }
  std::vector<std::wstring> created_;
  std::vector<std::wstring> missingParents_;
};

void SetMultiString(const std::wstring& key, const wchar_t* name, const std::wstring& first) {
  std::wstring value = first;
  value.push_back(L'\0');
  value.push_back(L'\0');
  SetRegistryValue(HKEY_LOCAL_MACHINE, key, name, REG_MULTI_SZ, value.data(),
                   static_cast<DWORD>(value.size() * sizeof(wchar_t)));
}

// The file's form (headers first, CR LF after every line) is checked; returned are the record
// lines, CR LF taken off, of this file's ports only: device keys 5000 to 5999.
std::vector<std::string> TestPortRecords(const std::string& bytes) {
  EXPECT_EQ(bytes.rfind("[PORTS]\r\n", 0), 0u) << bytes;
  EXPECT_NE(bytes.find("[PQVPD]\r\n"), std::string::npos) << bytes;
  std::vector<std::string> records;
  std::istringstream lines(bytes);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line.back() != '\r') {
      ADD_FAILURE() << "a line without CR LF: " << line;
      continue;
    }
    line.pop_back();
    const std::size_t eq = line.find('=');
    if (line.rfind("COM", 0) != 0 || eq == std::string::npos || line.compare(eq + 1, 1, "5") != 0) continue;
    records.push_back(line);
  }
  return records;
}

TEST_F(HostileRegistry, AThousandEmulatorPortsWithOddValues) {
  for (int i = 0; i < 1000; ++i) {
    const std::wstring key = Port(i);
    SetMultiString(key, L"HardwareID", L"UMDF\\VantrelPortEmulator");
    SetRegistryString(HKEY_LOCAL_MACHINE, key, L"Driver", L"{4d36e978-e325-11ce-bfc1-08002be10318}\\0007");
    const std::wstring parameters = key + L"\\Device Parameters";
    SetRegistryString(HKEY_LOCAL_MACHINE, parameters, L"PortName", L"COM" + std::to_wstring(100 + i));
    // Values of the wrong type and size: 8 bytes, 0 bytes, a string, a multi-string.
    const unsigned long long eight = 0x0102030405060708ull;
    SetRegistryValue(HKEY_LOCAL_MACHINE, parameters, L"VtrDCD", REG_QWORD, &eight, 8);
    SetRegistryValue(HKEY_LOCAL_MACHINE, parameters, L"VtrDSR", REG_DWORD, nullptr, 0);
    SetRegistryString(HKEY_LOCAL_MACHINE, parameters, L"VtrCTS", L"7");
    SetMultiString(parameters, L"VtrID", L"first");
  }
  const std::wstring folder = FreshScratchFolder(L"hostile-registry") + L"\\";
  WritePortsFileInto(folder);
  const std::vector<std::string> records = TestPortRecords(ReadFileBytes(folder + L"PORTS.dat"));
  for (const std::string& line : records) {
    // Device number, driver 0007, then the odd values: 8-byte is 0, 0-byte is 0, the 4-byte
    // string "7" counts as its bytes, the multi-string's first string is the text.
    EXPECT_EQ(line.substr(line.find('=') + 5), ",0007,0,0,55,0,0,0,0,0,first,0,0,0,0,0,0,0,0") << line;
  }
  EXPECT_EQ(records.size(), 1000u);
}

TEST_F(HostileRegistry, PortKeysWithoutParametersAreSkipped) {
  CreateRegistryKey(HKEY_LOCAL_MACHINE, Port(0));
  const std::wstring longName = std::wstring(kRootPorts) + L"\\" + std::wstring(255, L'x');
  created_.push_back(longName);
  CreateRegistryKey(HKEY_LOCAL_MACHINE, longName);
  const std::wstring key = Port(1);
  SetMultiString(key, L"HardwareID", L"umdf\\vantrelportemulator");
  SetRegistryString(HKEY_LOCAL_MACHINE, key + L"\\Device Parameters", L"PortName", L"COM9");
  const std::wstring folder = FreshScratchFolder(L"hostile-registry") + L"\\";
  WritePortsFileInto(folder);
  const std::string bytes = ReadFileBytes(folder + L"PORTS.dat");
  EXPECT_NE(bytes.find("COM9=5001,9999,0,0,0,0,0,0,0,0,,0,0,0,0,0,0,0,0\r\n"), std::string::npos) << bytes;
}

// Port keys deleted and made again while the file is written: each record is read whole or not
// at all, and the file keeps its form. A key is made in the order the writer's test needs last
// (the port name last), and deleted sub-key first, so every state of it is a whole port or none.
TEST_F(HostileRegistry, KeysThatVanishWhileReadLeaveAWellFormedFile) {
  constexpr int kPorts = 40;
  std::vector<std::wstring> keys;
  for (int i = 0; i < kPorts; ++i) keys.push_back(Port(i));
  auto make = [](const std::wstring& key, int i) {
    SetRegistryString(HKEY_LOCAL_MACHINE, key, L"Driver", L"{4d36e978-e325-11ce-bfc1-08002be10318}\\0007");
    SetMultiString(key, L"HardwareID", L"UMDF\\VantrelPortEmulator");
    SetRegistryString(HKEY_LOCAL_MACHINE, key + L"\\Device Parameters", L"PortName", L"COM" + std::to_wstring(100 + i));
  };
  for (int i = 0; i < kPorts; ++i) make(keys[i], i);

  std::atomic<bool> stop{false};
  std::thread churn([&] {
    for (int round = 0; !stop; ++round) {
      const int i = round % kPorts;
      DeleteRegistryTree(HKEY_LOCAL_MACHINE, keys[i]);
      make(keys[i], i);
    }
  });
  const std::wstring folder = FreshScratchFolder(L"hostile-registry") + L"\\";
  int recordsSeen = 0;
  for (int pass = 0; pass < 40; ++pass) {
    WritePortsFileInto(folder);
    for (const std::string& line : TestPortRecords(ReadFileBytes(folder + L"PORTS.dat"))) {
      const std::size_t eq = line.find('=');
      const int port = std::stoi(line.substr(3, eq - 3)) - 100;
      ASSERT_TRUE(port >= 0 && port < kPorts) << line;
      EXPECT_EQ(line, "COM" + std::to_string(100 + port) + "=" + std::to_string(5000 + port) +
                          ",0007,0,0,0,0,0,0,0,0,,0,0,0,0,0,0,0,0");
      ++recordsSeen;
    }
  }
  stop = true;
  churn.join();
  // Most ports stand whole at any moment, so the passes saw records, not only gaps.
  EXPECT_GT(recordsSeen, 0);
}

}  // namespace
