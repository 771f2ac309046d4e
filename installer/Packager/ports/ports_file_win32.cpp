// PORTS.dat from the registry: reading the device keys and writing the file.
#include "ports_file_win32.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "folders/nt_files_win32.h"
#include "ports_format.h"
#include "scoped_handles_win32.h"

namespace {

constexpr char kUsbPrinterParent[] = "SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_3a51&Pid_0202";
constexpr char kRootPortsParent[] = "SYSTEM\\CurrentControlSet\\Enum\\Root\\PORTS";
constexpr char kParametersSuffix[] = "\\Device Parameters";

// Opens an existing HKLM key for reading; never creates one.
bool OpenKey(const std::string& path, ScopedRegistryKey& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
    key.reset();
    return false;
  }
  key.reset(opened);
  return true;
}

// One value into a cleared buffer of at most 260 bytes. The expected type is preset to
// REG_DWORD and never checked; the bytes count only when the call succeeds.
ports::ValueRead QueryValue(HKEY key, const char* valueName, std::size_t capacity) {
  unsigned char buffer[ports::kRegistryTextCapacity] = {};
  if (capacity > sizeof buffer) capacity = sizeof buffer;
  DWORD type = REG_DWORD;
  DWORD size = static_cast<DWORD>(capacity);
  ports::ValueRead read;
  if (RegQueryValueExA(key, valueName, nullptr, &type, buffer, &size) == ERROR_SUCCESS &&
      size <= capacity) {
    read.readOk = true;
    read.bytes.assign(reinterpret_cast<const char*>(buffer), size);
  }
  return read;
}

ports::ValueRead QueryKeyValue(void* key, const char* valueName, std::size_t capacity) {
  return QueryValue(static_cast<HKEY>(key), valueName, capacity);
}

ports::ValueReader ReaderOf(const ScopedRegistryKey& key) { return {QueryKeyValue, key.get()}; }

void WriteToFile(void* file, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), static_cast<std::FILE*>(file));
}

ports::TextSink SinkOf(std::FILE* file) { return {WriteToFile, file}; }

// Visits the sub-key names of `parent` by index until ERROR_NO_MORE_ITEMS. A name that does not
// fit the 260-byte buffer only skips its own index. Any other failure concerns the parent key
// itself (deleted meanwhile, for one) and would repeat at every later index, so it ends the walk.
template <typename Visit>
void ForEachSubKey(HKEY parent, Visit visit) {
  for (DWORD index = 0;; ++index) {
    char name[ports::kRegistryTextCapacity];
    DWORD size = sizeof name;
    const LONG result = RegEnumKeyExA(parent, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) return;
    if (result == ERROR_MORE_DATA) continue;
    if (result != ERROR_SUCCESS) return;
    if (size >= sizeof name) continue;
    visit(std::string(name, size));
  }
}

void WriteVirtualPort(const std::string& deviceName, const ports::TextSink& write) {
  const std::string devicePath = std::string(kRootPortsParent) + "\\" + deviceName;
  const std::string parametersPath = devicePath + kParametersSuffix;
  ScopedRegistryKey device;
  if (!OpenKey(devicePath, device)) return;
  ScopedRegistryKey parameters;
  if (!OpenKey(parametersPath, parameters)) return;

  std::string portName;
  const bool named =
      ports::ReadText(QueryValue(parameters.get(), "PortName", ports::kRegistryTextCapacity), portName) ||
      ports::ReadText(QueryValue(device.get(), "PortName", ports::kRegistryTextCapacity), portName);
  parameters.reset();
  if (!named) return;

  // A multi-string: only its first string takes part in the test below.
  const std::string hardwareId =
      ports::TextOrEmpty(QueryValue(device.get(), "HardwareID", ports::kRegistryTextCapacity));
  const std::string driver =
      ports::TextOrEmpty(QueryValue(device.get(), "Driver", ports::kRegistryTextCapacity));
  const std::int32_t driverNumber = ports::DriverInstanceNumber(driver);

  if (!OpenKey(parametersPath, parameters)) return;
  if (!ports::IsPortEmulatorHardwareId(hardwareId)) return;
  ports::WriteVirtualPortRecord(portName, ports::DeviceInstanceNumber(deviceName), driverNumber,
                                ReaderOf(parameters), write);
  parameters.reset();
  device.reset();
}

}  // namespace

void WritePortsSection(std::FILE* file) {
  const ports::TextSink write = SinkOf(file);
  write("[PORTS]\n");
  ScopedRegistryKey parent;
  if (!OpenKey(kUsbPrinterParent, parent)) return;
  ForEachSubKey(parent.get(), [&write](const std::string& deviceName) {
    ScopedRegistryKey parameters;
    if (!OpenKey(std::string(kUsbPrinterParent) + "\\" + deviceName + kParametersSuffix, parameters)) return;
    ports::WriteUsbPrinterLines(ReaderOf(parameters), write);
  });
}

void WriteVirtualPortSection(std::FILE* file) {
  const ports::TextSink write = SinkOf(file);
  write("[PQVPD]\n");
  ScopedRegistryKey parent;
  if (!OpenKey(kRootPortsParent, parent)) return;
  ForEachSubKey(parent.get(), [&write](const std::string& deviceName) { WriteVirtualPort(deviceName, write); });
}

bool WritePortsFile(HANDLE folder, const std::wstring& folderPath) {
  FixedPath<kMaxPath> path;
  if (!ports::FormPortsFilePath(folderPath, path)) return false;
  HANDLE created = nullptr;
  if (CreateFileRelative(folder, ports::kPortsFileName, created) != ERROR_SUCCESS) return false;
  // The runtime's stream over the handle: text mode turns every "\n" into CR LF on disk; no
  // byte-order mark is written. The stream owns the handle from here on.
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(created), _O_WRONLY | _O_TEXT);
  if (descriptor == -1) {
    CloseHandle(created);
    return false;
  }
  std::FILE* file = _fdopen(descriptor, "wt");
  if (file == nullptr) {
    _close(descriptor);
    return false;
  }
  WritePortsSection(file);
  WriteVirtualPortSection(file);
  // A write that failed marks the stream. The last buffered bytes go out with an explicit flush,
  // whose failure shows in its own result: not every runtime reports it from fclose.
  const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}
