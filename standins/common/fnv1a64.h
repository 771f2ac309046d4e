// FNV-1a, 64 bits: the file fingerprint in the inner setup's report.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// FNV-1a, 64 bits: the file fingerprint in the inner setup's report. Header-only and free of
// Win32, so tests on either side can compute the same value.
namespace standin {

constexpr std::uint64_t kFnv1a64Offset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnv1a64Prime = 0x100000001b3ULL;

// Continues `hash` over `size` bytes; start with kFnv1a64Offset. Chunks may be fed in turn.
inline std::uint64_t Fnv1a64(const void* data, std::size_t size,
                             std::uint64_t hash = kFnv1a64Offset) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= kFnv1a64Prime;
  }
  return hash;
}

inline std::uint64_t Fnv1a64(const std::string& bytes) {
  return Fnv1a64(bytes.data(), bytes.size());
}

// 16 lower-case hex digits.
inline std::string Fnv1a64Hex(std::uint64_t hash) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
    hash >>= 4;
  }
  return text;
}

}  // namespace standin
