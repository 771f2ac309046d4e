// The handshake text that tells the inner setup where to report its exit code.
#include "window/window_handshake.h"

#include "support/decimal_text.h"

std::wstring BuildWindowHandshakeText(std::int32_t handleBits) {
  std::wstring text = L"/W32:";
  text += DecimalText<wchar_t>(handleBits);
  text += L":";
  text += DecimalText<wchar_t>(kSetExitCodeMessage);
  return text;
}
