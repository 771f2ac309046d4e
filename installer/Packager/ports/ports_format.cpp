// PORTS.dat's text: sections, lines and records from values read at the moment needed.
#include "ports_format.h"

#include "support/decimal_text.h"

namespace ports {
namespace {

// Fields 3 to 19 of a [PQVPD] record, in file order. Only "VtrID" is a text.
struct VirtualPortField {
  const char* valueName;
  bool isText;
};

// Position is the only link between a value and its place in the record, since the names are never
// written. Moving or inserting an entry shifts every later field in the line.
constexpr VirtualPortField kVirtualPortFields[] = {
    {"VtrDCD", false},
    {"VtrDSR", false},
    {"VtrCTS", false},
    {"VtrRI", false},
    {"VtrPQ", false},
    {"VtrWV", false},
    {"VtrPH", false},
    {"VtrAsync", false},
    {"VtrID", true},
    {"VtrReadIntervalTimeout", false},
    {"VtrReadTotalTimeoutMultiplier", false},
    {"VtrReadTotalTimeoutConstant", false},
    {"VtrWriteTotalTimeoutMultiplier", false},
    {"VtrWriteTotalTimeoutConstant", false},
    {"VtrPQSCMD_UnlockTimer", false},
    {"VtrPQSCMD_Mode", false},
    {"VtrPQSCMD_Option", false},
};

// Must stay in lower case: IsPortEmulatorHardwareId lowers only its input, so a capital here would
// never match.
constexpr char kEmulatorHardwareId[] = "umdf\\vantrelportemulator";

std::int32_t ReadSetting(const ValueReader& read, const char* valueName) {
  return SettingNumber(read(valueName, kSettingCapacity));
}

void WritePortsLine(const TextSink& write, std::int32_t cuIndex, char kind, const ValueRead& portRead,
                    std::int32_t enabled) {
  std::string port;
  // A missing or unreadable enable setting arrives as 0 and drops the line, just like a disabled
  // port; any other number, even a negative one, enables it.
  if (enabled == 0 || !ReadText(portRead, port) || port.empty()) return;
  // With index 3, kind '0' and port "COM5" this gives "3=0,COM5".
  write(FormatDecimal(cuIndex) + "=" + kind + "," + port + "\n");
}

}  // namespace

std::int32_t SettingNumber(const ValueRead& read) {
  // The size limit also keeps the shift below at 24 bits or less; a fifth byte would shift a
  // 32-bit number by 32, which is undefined.
  if (!read.readOk || read.bytes.size() > kSettingCapacity) return 0;
  std::uint32_t number = 0;
  for (std::size_t i = 0; i < read.bytes.size(); ++i) {
    // Lowest byte first: 10 27 00 00 (hex) gives 0x2710, which is 10000, and so does the two-byte
    // value 10 27. No bytes at all gives 0.
    number |= std::uint32_t{static_cast<unsigned char>(read.bytes[i])} << (8 * i);
  }
  // The top bit becomes the sign, so FF FF FF FF reads as -1 and is written as "-1".
  return static_cast<std::int32_t>(number);
}

bool ReadText(const ValueRead& read, std::string& text) {
  // Cleared before any check, because TextOrEmpty ignores the result and relies on a failed read
  // leaving nothing behind.
  text.clear();
  if (!read.readOk || read.bytes.size() > kRegistryTextCapacity) return false;
  const std::size_t end = read.bytes.find('\0');
  // At the limit, 260 bytes ending in a terminator give a 259-character text, while 260 bytes
  // without one are refused; 259 without one still pass.
  if (end == std::string::npos) {
    // No terminator among the delivered bytes: it goes right after them, if there is room.
    if (read.bytes.size() >= kRegistryTextCapacity) return false;
    text = read.bytes;
  } else {
    text = read.bytes.substr(0, end);
  }
  return true;
}

std::string TextOrEmpty(const ValueRead& read) {
  std::string text;
  ReadText(read, text);
  return text;
}

std::int32_t DeviceInstanceNumber(const std::string& deviceKeyName) {
  return SaturatedDecimal(deviceKeyName.data(), deviceKeyName.data() + deviceKeyName.size());
}

std::int32_t DriverInstanceNumber(const std::string& driver) {
  const std::size_t slash = driver.find('\\');
  if (slash == std::string::npos) return 9999;
  return SaturatedDecimal(driver.data() + slash + 1, driver.data() + driver.size());
}

bool IsPortEmulatorHardwareId(const std::string& firstHardwareId) {
  std::string lower = firstHardwareId;
  for (char& c : lower) {
    // Plain ASCII arithmetic rather than tolower, so the match does not depend on the C locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower.find(kEmulatorHardwareId) != std::string::npos;
}

std::string FormatPadded(std::int32_t value) { return DecimalText<char>(value, 4); }

std::string FormatDecimal(std::int32_t value) { return DecimalText<char>(value); }

void WriteVirtualPortRecord(const std::string& portName, std::int32_t deviceNumber,
                            std::int32_t driverNumber, const ValueReader& readSetting,
                            const TextSink& write) {
  // Port "COM5" with numbers 12 and 7 starts the record as "COM5=0012,0007".
  write(portName + "=" + FormatPadded(deviceNumber) + "," + FormatPadded(driverNumber));
  for (const VirtualPortField& field : kVirtualPortFields) {
    if (field.isText) {
      // The comma is written even when the text cannot be read, so the fields after it keep their
      // positions.
      write("," + TextOrEmpty(readSetting(field.valueName, kRegistryTextCapacity)));
    } else {
      write("," + FormatDecimal(ReadSetting(readSetting, field.valueName)));
    }
  }
  write("\n");
}

void WriteUsbPrinterLines(const ValueReader& readParameter, const TextSink& write) {
  // The USB mode is read to keep the fixed read order; it does not shape the lines.
  ReadSetting(readParameter, "VtrPQUSBMode");
  const std::int32_t cuIndex = ReadSetting(readParameter, "VtrCuIndex");
  // Read before the enable setting and even for a disabled port, which keeps the sequence of reads
  // the same for every printer.
  const ValueRead printerPort = readParameter("VtrCOMPortForPQ", kRegistryTextCapacity);
  const std::int32_t printerEnabled = ReadSetting(readParameter, "VtrEnabledPortPQ");
  WritePortsLine(write, cuIndex, '0', printerPort, printerEnabled);

  const ValueRead displayPort = readParameter("VtrCOMPortForWV", kRegistryTextCapacity);
  const std::int32_t displayEnabled = ReadSetting(readParameter, "VtrEnabledPortWV");
  WritePortsLine(write, cuIndex, '1', displayPort, displayEnabled);
}

bool FormPortsFilePath(const std::wstring& workFolder, FixedPath<kMaxPath>& path) {
  return path.Assign(workFolder.c_str()) && path.Append(kPortsFileName);
}

}  // namespace ports
