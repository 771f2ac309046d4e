// Fuzzer bytes as a wide argument text, shared by the fuzz targets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Turns fuzzer bytes into a wide argument text: each pair of bytes is one UTF-16 unit, so the
// scans meet every character, surrogates and NULs included.
inline std::wstring WideTextFromBytes(const std::uint8_t* data, std::size_t size) {
  std::wstring text;
  text.reserve(size / 2);
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
  }
  return text;
}
