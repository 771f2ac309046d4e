// PORTS.dat's layout over a reader of registry values, free of Win32 for native tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "../payload/fixed_path.h"

// PORTS.dat: the machine's port settings, written beside setup.exe for the inner setup. The
// layout is described in docs/ports-dat-format.md. Everything here is 8-bit text taken from the
// ANSI registry calls; lines end with "\n", which the text-mode file turns into CR LF.
namespace ports {

constexpr std::size_t kRegistryTextCapacity = 260;  // bytes of a value text or key name, terminator included
constexpr std::size_t kSettingCapacity = 4;         // a DWORD setting

// What one RegQueryValueExA call into a bounded buffer handed back. The stored type is never
// examined: a setting is whatever bytes the call delivered.
struct ValueRead {
  bool readOk = false;  // the call reported success
  std::string bytes;    // the bytes it placed in the buffer (its reported size)
};

// Reads one value of the key at hand into a buffer of `capacity` bytes. Called at the moment the
// value is needed, so the file reflects the registry at that moment. `context` is the key (or a
// test's fake of it), handed back to `read` on every call.
struct ValueReader {
  ValueRead (*read)(void* context, const char* valueName, std::size_t capacity);
  void* context;
  ValueRead operator()(const char* valueName, std::size_t capacity) const {
    return read(context, valueName, capacity);
  }
};

// Receives the file's text piece by piece, in file order; `context` is the file (or a test's
// string).
struct TextSink {
  void (*write)(void* context, const std::string& text);
  void* context;
  void operator()(const std::string& text) const { write(context, text); }
};

// A 4-byte setting: 0 unless the read succeeded; a shorter value fills the low-order bytes, a
// longer one (it cannot have come from a 4-byte buffer) counts as unreadable.
std::int32_t SettingNumber(const ValueRead& read);

// A text value: the bytes up to the first terminator (for a multi-string, its first string).
// False, with `text` empty, when the read failed or the text and its terminator do not fit the
// 260-byte buffer; a read that stopped short of a terminator is terminated after its bytes.
bool ReadText(const ValueRead& read, std::string& text);
std::string TextOrEmpty(const ValueRead& read);

// Field 1: a device key's own name under Root\PORTS ("0012" gives 12, "abc" gives 0): an
// optional sign and the leading digits, saturated at the signed 32-bit limits, no white space
// skipped.
std::int32_t DeviceInstanceNumber(const std::string& deviceKeyName);

// Field 2: the number after the first "\" of the "Driver" value, read the same way; 9999
// without a "\".
std::int32_t DriverInstanceNumber(const std::string& driver);

// True when the first hardware id, lower-cased in A to Z only, contains
// "umdf\vantrelportemulator".
bool IsPortEmulatorHardwareId(const std::string& firstHardwareId);

std::string FormatPadded(std::int32_t value);   // "%04d"
std::string FormatDecimal(std::int32_t value);  // "%d"

// One [PQVPD] record: "<port name>=%04d,%04d" then the 17 settings of fields 3 to 19, each read
// through `readSetting` just before its field is written, then "\n".
void WriteVirtualPortRecord(const std::string& portName, std::int32_t deviceNumber,
                            std::int32_t driverNumber, const ValueReader& readSetting,
                            const TextSink& write);

// The [PORTS] lines of one USB printer, from its "Device Parameters" values read in the fixed
// order: the PQ line after the first four values, the WV line after the last two.
void WriteUsbPrinterLines(const ValueReader& readParameter, const TextSink& write);

constexpr wchar_t kPortsFileName[] = L"PORTS.dat";

// WorkFolder (ends with a backslash) + "PORTS.dat". False when the path does not fit MAX_PATH.
bool FormPortsFilePath(const std::wstring& workFolder, FixedPath<kMaxPath>& path);

}  // namespace ports
