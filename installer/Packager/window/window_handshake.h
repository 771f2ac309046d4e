// The control window's messages and the handshake text passed to the inner setup.
#pragma once
#include <cstdint>
#include <string>

constexpr unsigned kSetExitCodeMessage = 1024;  // WM_USER
constexpr unsigned kEndMessage = 1025;          // WM_USER + 1

// "/W32:" + the handle's low 32 bits as a signed decimal + ":1024".
std::wstring BuildWindowHandshakeText(std::int32_t handleBits);
