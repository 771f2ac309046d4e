// Decimal text in and out, for both character widths, without the C runtime's formatting.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

// printf's "%0<width>d" for one integer: the sign first, then the digits, padded with zeros to
// `width` characters in all (0: no padding). Done by hand, so the launcher carries no
// formatted-output engine of the C runtime.
template <typename Char>
std::basic_string<Char> DecimalText(std::int64_t value, std::size_t width = 0) {
  // The magnitude as unsigned, so the most negative value has one too.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  Char digits[24];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<Char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  std::basic_string<Char> text;
  if (value < 0) text += static_cast<Char>('-');
  const std::size_t used = count + (value < 0 ? 1 : 0);
  if (used < width) text.append(width - used, static_cast<Char>('0'));
  while (count > 0) text += digits[--count];
  return text;
}

// An optional sign and the decimal digits that follow it in [p, end); 0 without digits,
// saturated at the signed 32-bit limits. No white space is skipped.
template <typename Char>
std::int32_t SaturatedDecimal(const Char* p, const Char* end) {
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  // Saturate just past the 32-bit range so a long digit run cannot overflow the accumulator.
  const std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; p != end && *p >= '0' && *p <= '9'; ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > limit) magnitude = limit;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}
