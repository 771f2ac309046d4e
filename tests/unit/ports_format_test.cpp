// Tests of PORTS.dat's text over fake registry reads: numbers, texts, lines, records.
#include "ports/ports_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using ports::ValueRead;

// A successful read that returned exactly these bytes. No terminator is added, so a text row must
// use Sz when it wants one.
ValueRead Ok(const std::string& bytes) { return ValueRead{true, bytes}; }
// A failed read may still carry bytes, which lets rows prove that the success flag alone decides
// and leftover buffer contents are ignored.
ValueRead Failed(const std::string& bytes = "") { return ValueRead{false, bytes}; }

// Builds the four bytes by shifting, lowest byte first, so the result doesn't depend on the byte
// order of the machine running the test: 0x12345678 gives 78 56 34 12.
std::string Dword(std::uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}

// A stored string value as the registry holds it: the text and its terminator.
std::string Sz(const std::string& text) { return text + std::string(1, '\0'); }

// One registry key's values as stored. A read behaves like RegQueryValueExA into a buffer of
// the given capacity: it fails when the value is missing or does not fit.
class FakeKey {
 public:
  explicit FakeKey(std::map<std::string, std::string> values) : values_(std::move(values)) {}

  // The request is logged before the outcome is known, so reads of missing or oversized values
  // show up in the log too. The size compared includes any stored terminator: a text of 259 bytes
  // with its terminator just fits a capacity of 260, and an eight-byte number fails a capacity of
  // 4.
  ValueRead Read(const char* name, std::size_t capacity) {
    reads.push_back(std::string(name) + "/" + std::to_string(capacity));
    // Copies the output so far, so entry i here belongs to entry i of reads and shows what had
    // been written before that read.
    readsAfterWritten.push_back(written);
    const auto it = values_.find(name);
    if (it == values_.end() || it->second.size() > capacity) return Failed();
    return Ok(it->second);
  }

  // The lambda captures nothing and finds its key through the pointer passed beside it. The
  // returned reader therefore refers to this object and must not be used after the key is gone.
  ports::ValueReader Reader() {
    return {[](void* key, const char* name, std::size_t capacity) {
              return static_cast<FakeKey*>(key)->Read(name, capacity);
            },
            this};
  }
  // Appends to the same object that the reader logs into. A test must take both from one key, or
  // the snapshots in readsAfterWritten would not follow the output.
  ports::TextSink Sink() {
    return {[](void* key, const std::string& text) { static_cast<FakeKey*>(key)->written += text; }, this};
  }

  std::string written;
  // One "name/capacity" string per request, such as VtrDCD/4, so a single comparison checks the
  // order, the names and the buffer sizes.
  std::vector<std::string> reads;
  std::vector<std::string> readsAfterWritten;  // the output as it stood at each read

 private:
  std::map<std::string, std::string> values_;
};

// These reads go straight to SettingNumber without a FakeKey, so rows can present lengths that a
// four-byte buffer would have refused.
struct SettingCase {
  const char* name;
  ValueRead read;
  std::int32_t expected;
};

// A failed read or one longer than four bytes gives 0. A shorter one is filled up with zero bytes
// and not sign-extended, so FF FF gives 65535, while four FF bytes give -1.
TEST(PortsSettingNumber, AppliesTheFourByteRules) {
  const SettingCase cases[] = {
      {"failed read", Failed(), 0},
      {"failed read leaves bytes behind", Failed(Dword(5)), 0},
      {"one", Ok(Dword(1)), 1},
      {"all ones is -1", Ok(Dword(0xFFFFFFFFu)), -1},
      {"top bit only", Ok(Dword(0x80000000u)), std::numeric_limits<std::int32_t>::min()},
      {"little-endian order", Ok(Dword(0x12345678u)), 0x12345678},
      {"two bytes fill the low half", Ok(std::string("\x34\x12", 2)), 0x1234},
      {"two high bytes stay low", Ok(std::string("\xFF\xFF", 2)), 0xFFFF},
      {"one byte", Ok(std::string("\x07", 1)), 7},
      {"no bytes", Ok(""), 0},
      {"eight bytes", Ok(Dword(1) + Dword(0)), 0},
      {"five bytes", Ok(Dword(1) + std::string(1, '\0')), 0},
  };
  for (const SettingCase& c : cases) {
    EXPECT_EQ(ports::SettingNumber(c.read), c.expected) << c.name;
  }
}

// The flag and the text are separate because an empty text that was read and a value that could
// not be read both leave "", and only the flag tells them apart.
struct TextCase {
  const char* name;
  ValueRead read;
  bool readable;
  std::string text;
};

TEST(PortsReadText, BoundsAndTerminatesTexts) {
  // The longest text that fits: 259 bytes plus a terminator make 260. One more byte, even stored
  // without a terminator, makes the value unreadable.
  const std::string s259(259, 'a');
  // Rows with a NUL inside give an explicit length, or the literal would end at its first NUL and
  // the bytes after it would never reach ReadText.
  const TextCase cases[] = {
      {"failed read", Failed(), false, ""},
      {"failed read leaves bytes behind", Failed(Sz("COM1")), false, ""},
      {"terminated", Ok(Sz("COM5")), true, "COM5"},
      {"no terminator stored", Ok("COM5"), true, "COM5"},
      {"bytes after the terminator", Ok(std::string("AB\0junk", 7)), true, "AB"},
      {"multi-string gives its first string", Ok(std::string("first\0second\0\0", 14)), true, "first"},
      {"empty text", Ok(Sz("")), true, ""},
      {"no bytes", Ok(""), true, ""},
      {"259 bytes and terminator fill the buffer", Ok(Sz(s259)), true, s259},
      {"259 bytes without terminator", Ok(s259), true, s259},
      {"260 bytes without terminator leave no room for one", Ok(s259 + "b"), false, ""},
      {"more than the buffer holds", Ok(Sz(std::string(300, 'c'))), false, ""},
      {"high bytes copied as they are", Ok(Sz("\x83\x7C\x81\x5B\xC4")), true, "\x83\x7C\x81\x5B\xC4"},
  };
  for (const TextCase& c : cases) {
    // Starts non-empty so that a failed read must clear the text; had it begun empty, leaving the
    // old content in place would go unnoticed.
    std::string text = "stale";
    EXPECT_EQ(ports::ReadText(c.read, text), c.readable) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    // TextOrEmpty must agree with ReadText on the text and drops only the readable flag.
    EXPECT_EQ(ports::TextOrEmpty(c.read), c.text) << c.name;
  }
}

struct NumberCase {
  std::string text;
  std::int32_t expected;
};

// 9999 is the answer only when there is no backslash at all. Once one is found, an optional sign
// and the digits right after it count: "12ab" gives 12, while a space or a letter in front gives
// 0. Numbers too large for 32 bits stop at the nearest limit instead of wrapping.
TEST(PortsInstanceNumbers, DriverNumberFollowsTheFirstBackslash) {
  const NumberCase cases[] = {
      {"{4d36e978-e325-11ce-bfc1-08002be10318}\\0007", 7},
      {"{4d36e978-e325-11ce-bfc1-08002be10318}\\0012", 12},
      {"", 9999},
      {"no backslash 0007", 9999},
      {"ports\\", 0},
      {"ports\\abc", 0},
      {"ports\\12ab", 12},
      {"ports\\-12", -12},
      {"ports\\+5", 5},
      {"ports\\-", 0},
      {"ports\\ 7", 0},
      {"a\\12\\34", 12},
      {"\\42", 42},
      {"ports\\99999999999", std::numeric_limits<std::int32_t>::max()},
      {"ports\\-99999999999", std::numeric_limits<std::int32_t>::min()},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(ports::DriverInstanceNumber(c.text), c.expected) << c.text;
  }
}

// Unlike the driver number, this has no 9999 fallback: an empty or non-numeric name gives 0, and
// the 9999 row is simply its digits parsed.
TEST(PortsInstanceNumbers, DeviceNumberIsTheKeyNamesLeadingDigits) {
  const NumberCase cases[] = {
      {"0000", 0}, {"0003", 3},  {"0012", 12}, {"9999", 9999}, {"abc", 0},
      {"", 0},     {"12ab", 12}, {"-7", -7},   {"a12", 0},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(ports::DeviceInstanceNumber(c.text), c.expected) << c.text;
  }
}

struct HardwareIdCase {
  const char* name;
  ValueRead read;
  bool emulator;
};

// The match ignores case and may sit anywhere in the first string, so a prefix or suffix around
// the name is accepted, but the backslash has to be a backslash.
TEST(PortsHardwareId, OnlyTheFirstStringNamesTheEmulatorInAnyCase) {
  // The two-string rows pass 38 as their length to carry both strings past the first terminator.
  // The oversized row does contain the name, yet it must not match, because a value that doesn't
  // fit is unreadable and arrives as an empty text.
  const HardwareIdCase cases[] = {
      {"lower case", Ok(Sz("umdf\\vantrelportemulator")), true},
      {"mixed case", Ok(Sz("UMDF\\VantrelPortEmulator")), true},
      {"upper case inside a longer id", Ok(Sz("ROOT\\UMDF\\VANTRELPORTEMULATOR_2")), true},
      {"first of two strings", Ok(std::string("UMDF\\VantrelPortEmulator\0root\\other\0\0", 38)), true},
      {"only in the second string", Ok(std::string("root\\other\0UMDF\\VantrelPortEmulator\0\0", 38)), false},
      {"another driver", Ok(Sz("root\\serial")), false},
      {"forward slash", Ok(Sz("umdf/vantrelportemulator")), false},
      {"truncated name", Ok(Sz("umdf\\vantrelportemulato")), false},
      {"unreadable", Failed(Sz("umdf\\vantrelportemulator")), false},
      {"does not fit the buffer", Ok(Sz("umdf\\vantrelportemulator" + std::string(260, 'x'))), false},
  };
  for (const HardwareIdCase& c : cases) {
    EXPECT_EQ(ports::IsPortEmulatorHardwareId(ports::TextOrEmpty(c.read)), c.emulator) << c.name;
  }
}

// The padded form is at least four characters wide with the sign counted in, so -1 becomes -001
// and not -0001. Wider values are written in full and never cut.
TEST(PortsNumberFormats, PaddedAndPlainDecimal) {
  struct Case {
    std::int32_t value;
    const char* padded;
    const char* plain;
  };
  const Case cases[] = {
      {0, "0000", "0"},
      {7, "0007", "7"},
      {12, "0012", "12"},
      {9999, "9999", "9999"},
      {12345, "12345", "12345"},
      {-1, "-001", "-1"},
      {-12, "-012", "-12"},
      {-999, "-999", "-999"},
      {-1000, "-1000", "-1000"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648", "-2147483648"},
      {std::numeric_limits<std::int32_t>::max(), "2147483647", "2147483647"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ports::FormatPadded(c.value), c.padded) << c.value;
    EXPECT_EQ(ports::FormatDecimal(c.value), c.plain) << c.value;
  }
}

// settings holds raw stored bytes by value name. A name left out makes its read fail, so rows list
// only what they care about and the other fields come out as 0 or empty.
struct RecordCase {
  const char* name;
  std::string portName;
  std::int32_t device;
  std::int32_t driver;
  std::map<std::string, std::string> settings;
  std::string expected;
};

// Fields 1 and 2 are the padded device and driver numbers, 3 to 10 plain numbers, 11 the VtrID
// text and 12 to 19 plain numbers again.
TEST(PortsVirtualPortRecord, FormsTheRecordLine) {
  const std::string id259(259, 'i');
  // In the "every field in its place" row each setting holds its own field number, from VtrDCD as
  // 3 to VtrPQSCMD_Option as 19, so two swapped fields can't cancel out. The two-byte VtrDSR of 02
  // 01 reads as 0x0102, which is 258. A comma inside VtrID is written unescaped.
  const RecordCase cases[] = {
      {"example", "COM5", 0, 7, {{"VtrPQ", Dword(1)}, {"VtrReadIntervalTimeout", Dword(0xFFFFFFFFu)}},
       "COM5=0000,0007,0,0,0,0,1,0,0,0,,-1,0,0,0,0,0,0,0\n"},
      {"no settings at all", "COM3", 0, 2, {}, "COM3=0000,0002,0,0,0,0,0,0,0,0,,0,0,0,0,0,0,0,0\n"},
      {"every field in its place", "COM12", 12, 9999,
       {{"VtrDCD", Dword(3)},
        {"VtrDSR", Dword(4)},
        {"VtrCTS", Dword(5)},
        {"VtrRI", Dword(6)},
        {"VtrPQ", Dword(7)},
        {"VtrWV", Dword(8)},
        {"VtrPH", Dword(9)},
        {"VtrAsync", Dword(10)},
        {"VtrID", Sz("ID-11")},
        {"VtrReadIntervalTimeout", Dword(12)},
        {"VtrReadTotalTimeoutMultiplier", Dword(13)},
        {"VtrReadTotalTimeoutConstant", Dword(14)},
        {"VtrWriteTotalTimeoutMultiplier", Dword(15)},
        {"VtrWriteTotalTimeoutConstant", Dword(16)},
        {"VtrPQSCMD_UnlockTimer", Dword(17)},
        {"VtrPQSCMD_Mode", Dword(18)},
        {"VtrPQSCMD_Option", Dword(19)}},
       "COM12=0012,9999,3,4,5,6,7,8,9,10,ID-11,12,13,14,15,16,17,18,19\n"},
      {"eight-byte and two-byte settings", "COM1", 1, 1,
       {{"VtrDCD", Dword(1) + Dword(0)}, {"VtrDSR", std::string("\x02\x01", 2)}},
       "COM1=0001,0001,0,258,0,0,0,0,0,0,,0,0,0,0,0,0,0,0\n"},
      {"VtrID and name copied as stored", "Virtual Port 1", 3, 4,
       {{"VtrID", Sz("A,B")}, {"VtrPQSCMD_Option", Dword(0xFFFFFFFEu)}},
       "Virtual Port 1=0003,0004,0,0,0,0,0,0,0,0,A,B,0,0,0,0,0,0,0,-2\n"},
      {"VtrID of 259 bytes", "COM2", 0, 0, {{"VtrID", Sz(id259)}},
       "COM2=0000,0000,0,0,0,0,0,0,0,0," + id259 + ",0,0,0,0,0,0,0,0\n"},
      {"VtrID of 260 bytes is unreadable", "COM2", 0, 0, {{"VtrID", Sz(id259 + "i")}},
       "COM2=0000,0000,0,0,0,0,0,0,0,0,,0,0,0,0,0,0,0,0\n"},
      {"VtrID of 300 bytes is unreadable", "COM2", 0, 0, {{"VtrID", Sz(std::string(300, 'i'))}},
       "COM2=0000,0000,0,0,0,0,0,0,0,0,,0,0,0,0,0,0,0,0\n"},
      {"VtrID without terminator", "COM2", 0, 0, {{"VtrID", "XY"}},
       "COM2=0000,0000,0,0,0,0,0,0,0,0,XY,0,0,0,0,0,0,0,0\n"},
  };
  for (const RecordCase& c : cases) {
    // A fresh key for each row, since written only grows and would otherwise carry over the
    // previous record.
    FakeKey key(c.settings);
    ports::WriteVirtualPortRecord(c.portName, c.device, c.driver, key.Reader(), key.Sink());
    EXPECT_EQ(key.written, c.expected) << c.name;
  }
}

// Checks that reading and writing alternate. A writer that gathered all settings first could
// produce the same line but would fail here.
TEST(PortsVirtualPortRecord, ReadsEachSettingJustBeforeItsField) {
  FakeKey key({{"VtrDCD", Dword(1)}, {"VtrID", Sz("id")}});
  ports::WriteVirtualPortRecord("COM4", 4, 8, key.Reader(), key.Sink());

  // Numbers are requested with room for 4 bytes and VtrID with room for 260. The missing settings
  // are still asked for, because the fake logs failed reads as well.
  const std::vector<std::string> expectedReads = {
      "VtrDCD/4", "VtrDSR/4", "VtrCTS/4", "VtrRI/4", "VtrPQ/4", "VtrWV/4", "VtrPH/4", "VtrAsync/4",
      "VtrID/260", "VtrReadIntervalTimeout/4", "VtrReadTotalTimeoutMultiplier/4",
      "VtrReadTotalTimeoutConstant/4", "VtrWriteTotalTimeoutMultiplier/4",
      "VtrWriteTotalTimeoutConstant/4", "VtrPQSCMD_UnlockTimer/4", "VtrPQSCMD_Mode/4",
      "VtrPQSCMD_Option/4"};
  EXPECT_EQ(key.reads, expectedReads);
  // The output as it stood when field 3, field 12 and field 19 were read.
  ASSERT_EQ(key.readsAfterWritten.size(), 17u);
  // The port name and both instance numbers come from the arguments, so they are already out
  // before the first read. The index is the field number minus 3. No snapshot ends in a comma: the
  // separator is written after the read, together with its field.
  EXPECT_EQ(key.readsAfterWritten[0], "COM4=0004,0008");
  EXPECT_EQ(key.readsAfterWritten[9], "COM4=0004,0008,1,0,0,0,0,0,0,0,id");
  EXPECT_EQ(key.readsAfterWritten[16], "COM4=0004,0008,1,0,0,0,0,0,0,0,id,0,0,0,0,0,0,0");
}

struct UsbPrinterCase {
  const char* name;
  std::map<std::string, std::string> parameters;
  std::string expected;
};

// A line is written only when the port name is non-empty and the enable value is not 0. Kind 0
// takes the PQ port and kind 1 the WV port; both share the index from VtrCuIndex, which is 0 when
// unreadable.
TEST(PortsUsbPrinterLines, WritesEnabledNamedPorts) {
  // With its terminator this name fills the 260-byte buffer. The same name with one more byte is
  // unreadable, so its line is left out although its port is enabled.
  const std::string port259(259, 'p');
  // Any non-zero enable counts, such as 5, or the bytes 00 01, which read as 256. An eight-byte
  // enable fails its four-byte read and becomes 0, which turns the printer line off even though
  // its low half is 1.
  const UsbPrinterCase cases[] = {
      {"printer and display",
       {{"VtrPQUSBMode", Dword(1)}, {"VtrCuIndex", Dword(2)}, {"VtrCOMPortForPQ", Sz("COM3")},
        {"VtrEnabledPortPQ", Dword(1)}, {"VtrCOMPortForWV", Sz("COM4")}, {"VtrEnabledPortWV", Dword(1)}},
       "2=0,COM3\n2=1,COM4\n"},
      {"nothing stored", {}, ""},
      {"printer disabled",
       {{"VtrCuIndex", Dword(1)}, {"VtrCOMPortForPQ", Sz("COM3")}, {"VtrEnabledPortPQ", Dword(0)},
        {"VtrCOMPortForWV", Sz("LPT1")}, {"VtrEnabledPortWV", Dword(5)}},
       "1=1,LPT1\n"},
      {"display without a port name",
       {{"VtrCOMPortForPQ", Sz("COM3")}, {"VtrEnabledPortPQ", Dword(1)}, {"VtrEnabledPortWV", Dword(1)}},
       "0=0,COM3\n"},
      {"empty port names",
       {{"VtrCOMPortForPQ", Sz("")}, {"VtrEnabledPortPQ", Dword(1)}, {"VtrCOMPortForWV", ""},
        {"VtrEnabledPortWV", Dword(1)}},
       ""},
      {"index of 0xFFFFFFFF and a two-byte enable",
       {{"VtrCuIndex", Dword(0xFFFFFFFFu)}, {"VtrCOMPortForPQ", Sz("COM1")},
        {"VtrEnabledPortPQ", std::string("\x00\x01", 2)}},
       "-1=0,COM1\n"},
      {"eight-byte enable and index read as 0",
       {{"VtrCuIndex", Dword(3) + Dword(0)}, {"VtrCOMPortForPQ", Sz("COM1")},
        {"VtrEnabledPortPQ", Dword(1) + Dword(0)}, {"VtrCOMPortForWV", Sz("COM2")},
        {"VtrEnabledPortWV", Dword(1)}},
       "0=1,COM2\n"},
      {"port names of 259 and 260 bytes",
       {{"VtrCOMPortForPQ", Sz(port259)}, {"VtrEnabledPortPQ", Dword(1)},
        {"VtrCOMPortForWV", Sz(port259 + "p")}, {"VtrEnabledPortWV", Dword(1)}},
       "0=0," + port259 + "\n"},
      {"USB mode does not matter",
       {{"VtrPQUSBMode", Dword(0)}, {"VtrCuIndex", Dword(4)}, {"VtrCOMPortForWV", Sz("COM9")},
        {"VtrEnabledPortWV", Dword(1)}},
       "4=1,COM9\n"},
  };
  for (const UsbPrinterCase& c : cases) {
    FakeKey key(c.parameters);
    ports::WriteUsbPrinterLines(key.Reader(), key.Sink());
    EXPECT_EQ(key.written, c.expected) << c.name;
  }
}

// The stored values enable only the printer, which shows that the display's two values are still
// read when they are missing.
TEST(PortsUsbPrinterLines, ReadsTheSixValuesInOrderAroundThePrinterLine) {
  FakeKey key({{"VtrCuIndex", Dword(6)}, {"VtrCOMPortForPQ", Sz("COM7")}, {"VtrEnabledPortPQ", Dword(1)}});
  ports::WriteUsbPrinterLines(key.Reader(), key.Sink());
  // VtrPQUSBMode is read first although its value does not change the output, so dropping that
  // read would break this expectation.
  const std::vector<std::string> expectedReads = {"VtrPQUSBMode/4",     "VtrCuIndex/4",
                                                  "VtrCOMPortForPQ/260", "VtrEnabledPortPQ/4",
                                                  "VtrCOMPortForWV/260", "VtrEnabledPortWV/4"};
  EXPECT_EQ(key.reads, expectedReads);
  // ASSERT stops the test here on a wrong count, since the lines below index into the vector.
  ASSERT_EQ(key.readsAfterWritten.size(), 6u);
  // Nothing may be written before the printer's enable value has been read.
  EXPECT_EQ(key.readsAfterWritten[3], "");
  // The printer line is complete before the display's port name is requested.
  EXPECT_EQ(key.readsAfterWritten[4], "6=0,COM7\n");
}

TEST(PortsFilePath, AppendsTheFileNameWithinMaxPath) {
  struct Case {
    std::wstring folder;
    bool fits;
    std::wstring path;
  };
  // Three characters of drive, 246 of filler and a closing backslash make 250. The nine of
  // PORTS.dat bring that to 259, and the terminator to 260, the last length that fits. The next
  // folder is one character longer and must be refused.
  const std::wstring folder250 = L"C:\\" + std::wstring(246, L'f') + L"\\";
  const std::wstring folder251 = L"C:\\" + std::wstring(247, L'f') + L"\\";
  const Case cases[] = {
      {L"C:\\Temp\\{5B1E02C4-7D9A-4E63-9F28-C0A4D1B76E35}\\", true,
       L"C:\\Temp\\{5B1E02C4-7D9A-4E63-9F28-C0A4D1B76E35}\\PORTS.dat"},
      {folder250, true, folder250 + L"PORTS.dat"},
      {folder251, false, L""},
  };
  for (const Case& c : cases) {
    FixedPath<kMaxPath> path;
    // Prints the folder's length, which is what separates the two long rows.
    EXPECT_EQ(ports::FormPortsFilePath(c.folder, path), c.fits) << c.folder.size();
    // The path's content is compared only on success, so this test sets no rule for what a refused
    // call leaves in it.
    if (c.fits) {
      EXPECT_EQ(std::wstring(path.c_str()), c.path);
    }
  }
}

}  // namespace
