/*
 * Joins signed handle bits and the message number: -2 gives "/W32:-2:1024".
 */
#include "window_handshake.h"

std::wstring BuildWindowHandshakeText(std::int32_t handleBits) {
  std::wstring text = L"/W32:";
  text += std::to_wstring(handleBits);
  text += L":";
  text += std::to_wstring(kSetExitCodeMessage);
  return text;
}
