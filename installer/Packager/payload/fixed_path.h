// Bounded path building in a fixed buffer: what does not fit is refused, never cut.
#pragma once
#include <cstddef>
#include <cwchar>

// A path in a fixed buffer, built with bounded copy and append. An operation that would not fit
// (terminator included) changes nothing and returns false, so nothing is ever written past the
// buffer and no truncated path is ever used.
template <std::size_t Capacity>
class FixedPath {
 public:
  FixedPath() { text_[0] = L'\0'; }

  bool Assign(const wchar_t* text) {
    text_[0] = L'\0';
    length_ = 0;
    return Append(text);
  }

  bool Append(const wchar_t* text) {
    const std::size_t add = std::wcslen(text);
    if (add >= Capacity - length_) return false;
    std::wmemcpy(text_ + length_, text, add);
    length_ += add;
    text_[length_] = L'\0';
    return true;
  }

  const wchar_t* c_str() const { return text_; }
  std::size_t length() const { return length_; }
  static constexpr std::size_t capacity() { return Capacity; }

 private:
  wchar_t text_[Capacity] = {};
  std::size_t length_ = 0;
};

constexpr std::size_t kMaxPath = 260;       // MAX_PATH, terminator included
constexpr std::size_t kExtractionPath = 522;  // "%s\%s" of a folder and a file name
