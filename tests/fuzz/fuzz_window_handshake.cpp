// The handshake text must name exactly the handle it was given, read back as a signed number.
#include <cstdlib>
#include <cstring>

#include "setup/launcher_options.h"
#include "window/window_handshake.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::uint32_t bits = 0;
  std::memcpy(&bits, data, 4);
  const std::int32_t handle = static_cast<std::int32_t>(bits);
  const std::wstring text = BuildWindowHandshakeText(handle);
  if (text.rfind(L"/W32:", 0) != 0) std::abort();
  const std::size_t colon = text.find(L':', 5);
  if (colon == std::wstring::npos || text.substr(colon) != L":1024") std::abort();
  if (ReadNumber(text.data() + 5, colon - 5) != handle) std::abort();
  return 0;
}
