// PORTS.dat written from real registry keys under Wine, compared byte for byte. Every device
// key a test uses is created by the test and removed afterwards; a key that already exists is
// never touched.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folder_handles.h"
#include "launcher_process.h"
#include "ports/ports_file_win32.h"

// The stand-in inner setup's reader, to check that what the launcher writes reads back.
#include "../../standins/inner_setup/ports_file_reader.cpp"

namespace {

// Both key paths are relative to HKEY_LOCAL_MACHINE, which Create and the enumeration in
// PortsComeInEnumerationOrder pass separately.
const wchar_t kRootPorts[] = L"SYSTEM\\CurrentControlSet\\Enum\\Root\\PORTS";
const wchar_t kUsbPrinters[] = L"SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_3a51&Pid_0202";
// The expected text of a file with no entries. Virtual port records follow the second header, so
// tests append them to this string; USB printer lines belong between the two headers, so
// UsbPrinterLines has to build its text itself.
const std::string kHeadersOnly = "[PORTS]\r\n[PQVPD]\r\n";

// A registry value as the test stores it: its bytes go to RegSetValueExA as they are.
struct Value {
  std::string name;
  DWORD type;
  // Holds terminators too, where the type has them, because its size is passed on as the size of
  // the value.
  std::string data;
};

// The terminator is part of the stored bytes, so a text of 259 characters makes a value of 260
// bytes. The length cases below depend on this difference of one.
Value Sz(const std::string& name, const std::string& text) { return {name, REG_SZ, text + '\0'}; }
// Ends each string with a null and the list with one more: {"a", "b"} is stored as a, 0, b, 0, 0.
// An empty list becomes a single null.
Value MultiSz(const std::string& name, const std::vector<std::string>& strings) {
  std::string data;
  for (const std::string& s : strings) data += s + '\0';
  return {name, REG_MULTI_SZ, data + '\0'};
}
// Copies the number's four bytes as they lie in memory, lowest byte first on Windows, which is the
// layout REG_DWORD has.
Value Dword(const std::string& name, DWORD v) { return {name, REG_DWORD, std::string(reinterpret_cast<const char*>(&v), 4)}; }
Value Qword(const std::string& name, unsigned long long v) {
  return {name, REG_QWORD, std::string(reinterpret_cast<const char*>(&v), 8)};
}
Value Binary(const std::string& name, const std::string& bytes) { return {name, REG_BINARY, bytes}; }

const Value kEmulatorId = MultiSz("HardwareID", {"UMDF\\VantrelPortEmulator"});
// The digits after the last backslash come back as the second number of a record, here 0007.
const Value kPortsDriver = Sz("Driver", "{4d36e978-e325-11ce-bfc1-08002be10318}\\0007");

// Keys created by a test, removed deepest first when it ends. Creating a key that already
// exists fails the test instead, so nothing outside the test is changed.
class RegistryKeys {
 public:
  RegistryKeys() = default;
  // A copy would hold the same paths, and the second destructor would fail to delete keys that are
  // already gone.
  RegistryKeys(const RegistryKeys&) = delete;
  RegistryKeys& operator=(const RegistryKeys&) = delete;
  ~RegistryKeys() {
    // RegDeleteKeyW refuses a key that still has subkeys. Parents are recorded before their
    // children, so walking the list backwards empties each key before its own turn.
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
      // EXPECT, not ASSERT, so that one failed deletion doesn't leave the remaining keys behind.
      EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, it->c_str()), ERROR_SUCCESS) << Utf8(*it);
    }
  }

  // Creates `path` (missing parents too, which are removed with it) and stores `values`.
  void Create(const std::wstring& path, const std::vector<Value>& values = {}) {
    std::size_t at = 0;
    // Each pass opens or creates one more level of the path. For "SYSTEM\CurrentControlSet\Enum"
    // the parts are "SYSTEM", "SYSTEM\CurrentControlSet" and then the whole path. Going level by
    // level shows which parents are new, which a single call for the full path would not tell.
    for (;;) {
      const std::size_t slash = path.find(L'\\', at);
      // On the last level slash is npos, and substr then yields the whole path.
      const std::wstring part = path.substr(0, slash);
      const bool last = slash == std::wstring::npos;
      HKEY key = nullptr;
      DWORD disposition = 0;
      // A failed ASSERT returns from Create only, not from the test. Callers therefore check
      // HasFatalFailure before they rely on the keys.
      ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, part.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &key, &disposition),
                ERROR_SUCCESS)
          << Utf8(part);
      // Recorded before any value is stored, so the key is removed even if a later step fails. A
      // parent that existed before is passed through and not recorded; only an existing last level
      // is an error.
      if (disposition == REG_CREATED_NEW_KEY) {
        created_.push_back(part);
      } else if (last) {
        // FAIL returns at once, so the key has to be closed first.
        RegCloseKey(key);
        FAIL() << "fixture key exists already: " << Utf8(part);
      }
      if (last) {
        for (const Value& v : values) {
          // The size is given explicitly, so embedded nulls and odd sizes, such as a two-byte
          // binary, reach the registry unchanged.
          EXPECT_EQ(RegSetValueExA(key, v.name.c_str(), 0, v.type, reinterpret_cast<const BYTE*>(v.data.data()),
                                   static_cast<DWORD>(v.data.size())),
                    ERROR_SUCCESS)
              << v.name;
        }
      }
      RegCloseKey(key);
      if (last) return;
      at = slash + 1;
    }
  }

 private:
  std::vector<std::wstring> created_;
};

std::wstring RootPort(const std::string& device) { return std::wstring(kRootPorts) + L"\\" + Wide(device); }
std::wstring UsbPrinter(const std::string& device) { return std::wstring(kUsbPrinters) + L"\\" + Wide(device); }
// Starts with a backslash so that it can be appended directly to a device key's path.
const wchar_t kParameters[] = L"\\Device Parameters";

class PortsFile : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = FreshScratchFolder(L"ports_file") + L"\\"; }
  // Takes off the trailing backslash that SetUp added, since RemoveTree gets the plain folder
  // name.
  void TearDown() override { RemoveTree(folder_.substr(0, folder_.size() - 1)); }

  // Writes the file from the registry as it is at the moment of the call, so a test must have
  // created its keys before. A missing file is reported by a non-fatal check, and the read still
  // follows.
  std::string WriteAndRead() {
    WritePortsFileInto(folder_);
    EXPECT_TRUE(FileExists(path())) << "PORTS.dat was not written";
    return ReadFileBytes(path());
  }
  std::wstring path() const { return folder_ + L"PORTS.dat"; }

  // Ends in a backslash; path() and the missing-folder test append names without adding one.
  std::wstring folder_;
};

TEST_F(PortsFile, WithoutDevicesHoldsTheTwoHeadersOnly) {
  EXPECT_EQ(WriteAndRead(), kHeadersOnly);
}

// Differs from the test above in that the parent keys can be opened but list no devices.
TEST_F(PortsFile, EmptyParentKeysGiveTheHeadersOnly) {
  RegistryKeys keys;
  keys.Create(kRootPorts);
  keys.Create(kUsbPrinters);
  EXPECT_EQ(WriteAndRead(), kHeadersOnly);
}

// PORTS.dat is created new: a file already at its name (left over, or planted) is neither
// overwritten nor taken for the one written.
TEST_F(PortsFile, AnEarlierFileAtItsNameIsNeitherOverwrittenNorReportedAsWritten) {
  const std::string earlier = std::string(100, 'x') + "\r\n";
  WriteFileBytes(path(), earlier);
  const ScopedKernelHandle handle = OpenFolderHandle(folder_);
  ASSERT_TRUE(handle.valid());
  // Both halves matter: the false result shows that the old file isn't reported as a success, and
  // the comparison after it shows that its bytes are untouched.
  EXPECT_FALSE(WritePortsFile(handle.get(), folder_));
  EXPECT_EQ(ReadFileBytes(path()), earlier);
}

TEST_F(PortsFile, MissingWorkFolderWritesNothing) {
  const std::wstring missing = folder_ + L"missing\\";
  WritePortsFileInto(missing);
  // The folder must not be created on the way either.
  EXPECT_FALSE(FolderExists(missing.substr(0, missing.size() - 1)));
  EXPECT_FALSE(FileExists(missing + L"PORTS.dat"));
}

struct VirtualPortCase {
  const char* name;
  std::string device;
  std::vector<Value> deviceValues;
  // False leaves the subkey out altogether, which is a different case from a subkey without
  // values: with no subkey, even a port name in the device key gives no record.
  bool hasParameters;
  std::vector<Value> parameterValues;
  // Empty when the device must be left out of the file.
  std::string records;  // the [PQVPD] lines expected after the headers
};

// A record is the port name, "=", and 19 fields: device number, driver number, eight settings from
// VtrDCD to VtrAsync, the VtrID text, and eight more numbers from VtrReadIntervalTimeout to
// VtrPQSCMD_Option. The case "every field in its place" gives each setting its own number, so two
// swapped fields would show.
TEST_F(PortsFile, VirtualPortRecords) {
  // The longest text that is still accepted: 260 bytes with its null. One character more and the
  // value is treated as absent, leaving VtrID empty or sending the port name to the device key.
  const std::string s259(259, 's');
  // Numbers come from leading digits: device "abc" gives 0000 and driver "Ports\12x" gives 0012,
  // while a missing or overlong driver gives 9999. Settings print as signed, so 0xFFFFFFFF becomes
  // -1. A value wider than four bytes counts as 0, not as its low half; a shorter one is filled up
  // with zeros, so the bytes 02 01 read as 0x0102, which is 258.
  const VirtualPortCase cases[] = {
      {"example", "0000", {kEmulatorId, kPortsDriver}, true,
       {Sz("PortName", "COM5"), Dword("VtrPQ", 1), Dword("VtrReadIntervalTimeout", 0xFFFFFFFF)},
       "COM5=0000,0007,0,0,0,0,1,0,0,0,,-1,0,0,0,0,0,0,0\r\n"},
      {"no settings, lower-case id, no driver", "0012", {MultiSz("HardwareID", {"umdf\\vantrelportemulator"})}, true,
       {Sz("PortName", "COM3")}, "COM3=0012,9999,0,0,0,0,0,0,0,0,,0,0,0,0,0,0,0,0\r\n"},
      {"device name without digits", "abc", {kEmulatorId, Sz("Driver", "Ports\\12x")}, true,
       {Sz("PortName", "COM6")}, "COM6=0000,0012,0,0,0,0,0,0,0,0,,0,0,0,0,0,0,0,0\r\n"},
      {"every field in its place", "0004", {kEmulatorId, kPortsDriver}, true,
       {Sz("PortName", "COM4"), Dword("VtrDCD", 3), Dword("VtrDSR", 4), Dword("VtrCTS", 5), Dword("VtrRI", 6),
        Dword("VtrPQ", 7), Dword("VtrWV", 8), Dword("VtrPH", 9), Dword("VtrAsync", 10), Sz("VtrID", "ID 11"),
        Dword("VtrReadIntervalTimeout", 12), Dword("VtrReadTotalTimeoutMultiplier", 13),
        Dword("VtrReadTotalTimeoutConstant", 14), Dword("VtrWriteTotalTimeoutMultiplier", 15),
        Dword("VtrWriteTotalTimeoutConstant", 16), Dword("VtrPQSCMD_UnlockTimer", 17),
        Dword("VtrPQSCMD_Mode", 18), Dword("VtrPQSCMD_Option", 19)},
       "COM4=0004,0007,3,4,5,6,7,8,9,10,ID 11,12,13,14,15,16,17,18,19\r\n"},
      {"eight-byte and two-byte settings", "0001", {kEmulatorId, kPortsDriver}, true,
       {Sz("PortName", "COM1"), Qword("VtrDCD", 1), Binary("VtrDSR", std::string("\x02\x01", 2)),
        Qword("VtrPQSCMD_Option", 0xFFFFFFFFull)},
       "COM1=0001,0007,0,258,0,0,0,0,0,0,,0,0,0,0,0,0,0,0\r\n"},
      {"VtrID of 259 bytes", "0002", {kEmulatorId, kPortsDriver}, true,
       {Sz("PortName", "COM2"), Sz("VtrID", s259)},
       "COM2=0002,0007,0,0,0,0,0,0,0,0," + s259 + ",0,0,0,0,0,0,0,0\r\n"},
      {"VtrID of 260 bytes", "0002", {kEmulatorId, kPortsDriver}, true,
       {Sz("PortName", "COM2"), Sz("VtrID", s259 + "s"), Dword("VtrRI", 1)},
       "COM2=0002,0007,0,0,0,1,0,0,0,0,,0,0,0,0,0,0,0,0\r\n"},
      {"VtrID of 300 bytes", "0002", {kEmulatorId, kPortsDriver}, true,
       {Sz("PortName", "COM2"), Sz("VtrID", std::string(300, 's'))},
       "COM2=0002,0007,0,0,0,0,0,0,0,0,,0,0,0,0,0,0,0,0\r\n"},
      {"port name of 259 bytes", "0003", {kEmulatorId, kPortsDriver}, true, {Sz("PortName", s259)},
       s259 + "=0003,0007,0,0,0,0,0,0,0,0,,0,0,0,0,0,0,0,0\r\n"},
      {"port name of 260 bytes falls back to the device key", "0003",
       {kEmulatorId, kPortsDriver, Sz("PortName", "COM7")}, true, {Sz("PortName", s259 + "s")},
       "COM7=0003,0007,0,0,0,0,0,0,0,0,,0,0,0,0,0,0,0,0\r\n"},
      {"port name of 300 bytes and none in the device key", "0003", {kEmulatorId, kPortsDriver}, true,
       {Sz("PortName", std::string(300, 's'))}, ""},
      {"port name only in the device key", "0005", {kEmulatorId, kPortsDriver, Sz("PortName", "COM8")}, true,
       {Dword("VtrPQ", 1)}, "COM8=0005,0007,0,0,0,0,1,0,0,0,,0,0,0,0,0,0,0,0\r\n"},
      {"parameters key wins over the device key", "0005", {kEmulatorId, kPortsDriver, Sz("PortName", "COM8")},
       true, {Sz("PortName", "COM9")}, "COM9=0005,0007,0,0,0,0,0,0,0,0,,0,0,0,0,0,0,0,0\r\n"},
      {"no parameters key", "0006", {kEmulatorId, kPortsDriver, Sz("PortName", "COM8")}, false, {}, ""},
      {"no port name anywhere", "0006", {kEmulatorId, kPortsDriver}, true, {Dword("VtrPQ", 1)}, ""},
      {"another driver's port", "0007", {MultiSz("HardwareID", {"*PNP0501"}), kPortsDriver}, true,
       {Sz("PortName", "COM1")}, ""},
      {"emulator id only in the second string", "0007",
       {MultiSz("HardwareID", {"root\\other", "UMDF\\VantrelPortEmulator"}), kPortsDriver}, true,
       {Sz("PortName", "COM1")}, ""},
      {"no hardware id", "0007", {kPortsDriver}, true, {Sz("PortName", "COM1")}, ""},
      {"hardware id longer than its buffer", "0007",
       {MultiSz("HardwareID", {"UMDF\\VantrelPortEmulator", std::string(300, 'h')}),
        kPortsDriver},
       true, {Sz("PortName", "COM1")}, ""},
      {"driver longer than its buffer", "0008", {kEmulatorId, Sz("Driver", std::string(260, 'd') + "\\0001")}, true,
       {Sz("PortName", "COM1")}, "COM1=0008,9999,0,0,0,0,0,0,0,0,,0,0,0,0,0,0,0,0\r\n"},
  };
  for (const VirtualPortCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Lives for one pass of the loop. Its destructor removes the keys before the next case, which
    // may use the same device name and would otherwise fail in Create.
    RegistryKeys keys;
    keys.Create(RootPort(c.device), c.deviceValues);
    if (c.hasParameters) keys.Create(RootPort(c.device) + kParameters, c.parameterValues);
    // Without the keys the comparison would only add a misleading second failure. Returning still
    // runs the destructor of keys.
    if (HasFatalFailure()) return;
    EXPECT_EQ(WriteAndRead(), kHeadersOnly + c.records);
  }
}

TEST_F(PortsFile, PortsComeInEnumerationOrder) {
  RegistryKeys keys;
  // Created out of order, with another driver's port between them.
  keys.Create(RootPort("0031"), {kEmulatorId, Sz("Driver", "Ports\\0031")});
  keys.Create(RootPort("0031") + kParameters, {Sz("PortName", "COM31")});
  keys.Create(RootPort("0030"), {kEmulatorId, Sz("Driver", "Ports\\0030")});
  keys.Create(RootPort("0030") + kParameters, {Sz("PortName", "COM30"), Dword("VtrPQ", 1)});
  // Has a port name in both places, so its hardware id is the only thing that can keep it out of
  // the file.
  keys.Create(RootPort("0029"), {MultiSz("HardwareID", {"root\\serial"}), Sz("PortName", "COM29")});
  keys.Create(RootPort("0029") + kParameters, {Sz("PortName", "COM29")});
  ASSERT_FALSE(HasFatalFailure());

  // The order in which the registry lists the device keys.
  std::vector<std::string> order;
  // The expected text is built from the order the registry itself reports, so the test doesn't
  // assume that keys are sorted by name or by time of creation.
  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, Utf8(kRootPorts).c_str(), 0, KEY_READ, &parent), ERROR_SUCCESS);
  char name[260];
  DWORD size = sizeof name;
  // size goes in as the buffer's capacity and comes back as the name's length without its null, so
  // it is reset before each call. Otherwise a longer name after a shorter one would not fit.
  for (DWORD i = 0; RegEnumKeyExA(parent, i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
       ++i, size = sizeof name) {
    order.emplace_back(name, size);
  }
  RegCloseKey(parent);
  // Also shows that no device from outside the test is under the parent key.
  ASSERT_EQ(order.size(), 3u);

  std::string expected = kHeadersOnly;
  // Device 0029 is in the list but adds no text, as its port must be skipped.
  for (const std::string& device : order) {
    if (device == "0030") expected += "COM30=0030,0030,0,0,0,0,1,0,0,0,,0,0,0,0,0,0,0,0\r\n";
    if (device == "0031") expected += "COM31=0031,0031,0,0,0,0,0,0,0,0,,0,0,0,0,0,0,0,0\r\n";
  }
  EXPECT_EQ(WriteAndRead(), expected);
}

struct UsbPrinterCase {
  const char* name;
  bool hasParameters;
  std::vector<Value> parameterValues;
  // Empty when the device gives no line.
  std::string lines;  // the [PORTS] lines expected after its header
};

// A line is the index from VtrCuIndex, "=", 0 for the PQ port or 1 for the WV port, and the port
// name. Each port needs both its name and a nonzero enabled value, and the two are decided
// separately.
TEST_F(PortsFile, UsbPrinterLines) {
  // In the third case the eight-byte index counts as 0 and the PQ port is enabled but has no name,
  // so only "0=1,COM9" is left. Its enabled value of two bytes, 01 00, reads as 1.
  const UsbPrinterCase cases[] = {
      {"printer and display", true,
       {Dword("VtrPQUSBMode", 1), Dword("VtrCuIndex", 2), Sz("VtrCOMPortForPQ", "COM3"),
        Dword("VtrEnabledPortPQ", 1), Sz("VtrCOMPortForWV", "COM4"), Dword("VtrEnabledPortWV", 1)},
       "2=0,COM3\r\n2=1,COM4\r\n"},
      {"display disabled", true,
       {Dword("VtrCuIndex", 0xFFFFFFFF), Sz("VtrCOMPortForPQ", "LPT1"), Dword("VtrEnabledPortPQ", 1),
        Sz("VtrCOMPortForWV", "COM4"), Dword("VtrEnabledPortWV", 0)},
       "-1=0,LPT1\r\n"},
      {"printer without a port name, eight-byte index", true,
       {Qword("VtrCuIndex", 5), Dword("VtrEnabledPortPQ", 1), Sz("VtrCOMPortForWV", "COM9"),
        Binary("VtrEnabledPortWV", std::string("\x01\x00", 2))},
       "0=1,COM9\r\n"},
      {"no values", true, {}, ""},
      {"no parameters key", false, {}, ""},
  };
  for (const UsbPrinterCase& c : cases) {
    SCOPED_TRACE(c.name);
    RegistryKeys keys;
    // Created without values, so the case without a parameters key still has a device to find.
    keys.Create(UsbPrinter("PORTSTEST1"));
    if (c.hasParameters) keys.Create(UsbPrinter("PORTSTEST1") + kParameters, c.parameterValues);
    if (HasFatalFailure()) return;
    EXPECT_EQ(WriteAndRead(), "[PORTS]\r\n" + c.lines + "[PQVPD]\r\n");
  }
}

TEST_F(PortsFile, ReadsBackThroughTheInnerSetupsReader) {
  RegistryKeys keys;
  // Create makes the device key as a missing parent, so it needs no call of its own.
  keys.Create(UsbPrinter("PORTSTEST2") + kParameters,
              {Dword("VtrCuIndex", 3), Sz("VtrCOMPortForPQ", "COM3"), Dword("VtrEnabledPortPQ", 1),
               Sz("VtrCOMPortForWV", "COM4"), Dword("VtrEnabledPortWV", 1)});
  keys.Create(RootPort("0000"), {kEmulatorId, kPortsDriver});
  keys.Create(RootPort("0000") + kParameters,
              {Sz("PortName", "COM5"), Dword("VtrPQ", 1), Dword("VtrReadIntervalTimeout", 0xFFFFFFFF),
               Sz("VtrID", "a,b")});
  ASSERT_FALSE(HasFatalFailure());
  // The reader lists the port kind before the index, so the line "3=0,COM3" comes back as
  // 0|3|COM3. The comma in the VtrID "a,b" checks that text containing the separator stays one
  // field and that the numbers after it, starting with -1, keep their places.
  EXPECT_EQ(DescribePortsFile(WriteAndRead()),
            "ports_entry=0|3|COM3\n"
            "ports_entry=1|3|COM4\n"
            "pqvpd_record=COM5|0|7|0|0|0|0|1|0|0|0|a,b|-1|0|0|0|0|0|0|0\n"
            "ports_format=ok\n");
}

}  // namespace
