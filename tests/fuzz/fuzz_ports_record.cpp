// PORTS.dat formatting fed with arbitrary value bytes and sizes, as a hostile registry could
// hand them over. The output must stay one well-formed line per record, whatever the values.
#include <cstdlib>

#include "ports/ports_format.h"

namespace {

// Cuts the input into value reads: a length byte, a success flag, then that many bytes.
struct ValueStream {
  const std::uint8_t* data;
  std::size_t size;
  ports::ValueRead Next(std::size_t capacity) {
    ports::ValueRead read;
    if (size < 2) return read;
    std::size_t length = data[0];
    read.readOk = (data[1] & 1) != 0;
    data += 2;
    size -= 2;
    if (length > size) length = size;
    // A call never reports more bytes than its buffer holds, unless it failed.
    if (read.readOk && length > capacity) length = capacity;
    read.bytes.assign(reinterpret_cast<const char*>(data), length);
    data += length;
    size -= length;
    return read;
  }
};

ports::ValueRead NextValue(void* values, const char*, std::size_t capacity) {
  return static_cast<ValueStream*>(values)->Next(capacity);
}

void Append(void* text, const std::string& piece) { *static_cast<std::string*>(text) += piece; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ValueStream values{data, size};
  std::string name;
  ports::ReadText(values.Next(ports::kRegistryTextCapacity), name);
  std::string driver = ports::TextOrEmpty(values.Next(ports::kRegistryTextCapacity));
  std::string keyName = ports::TextOrEmpty(values.Next(ports::kRegistryTextCapacity));
  if (name.size() >= ports::kRegistryTextCapacity || driver.size() >= ports::kRegistryTextCapacity) std::abort();
  ports::IsPortEmulatorHardwareId(ports::TextOrEmpty(values.Next(ports::kRegistryTextCapacity)));

  std::string record;
  ports::WriteVirtualPortRecord(
      name, ports::DeviceInstanceNumber(keyName), ports::DriverInstanceNumber(driver), {NextValue, &values},
      {Append, &record});
  // The name, "=", the fields, and the line end last. Texts are copied as stored, so a value
  // holding a line break of its own may add one: only the structure around it is checked.
  if (record.compare(0, name.size() + 1, name + "=") != 0 || record.back() != '\n') std::abort();
  std::size_t commas = 0;
  for (char c : record.substr(name.size())) commas += c == ',' ? 1 : 0;
  if (commas < 18) std::abort();

  std::string lines;
  ports::WriteUsbPrinterLines({NextValue, &values}, {Append, &lines});
  if (!lines.empty() && lines.back() != '\n') std::abort();
  return 0;
}
