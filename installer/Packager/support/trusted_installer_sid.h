// NT SERVICE\TrustedInstaller, the owner of much of the system's own folders.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// No Win32 here: the descriptor reader builds the SID from its parts, the owner check compares
// its string form, and both take it from here.

// A service SID: S-1-5-80 and five sub-authorities that the system derives from the service's
// name, so it is the same on every machine.
constexpr std::uint32_t kTrustedInstallerSubAuthorities[5] = {956008885u, 3418522649u, 1831038044u, 1853292631u,
                                                              2271478464u};

// Whether `text` is the SID in the system's string form: "S-1-5-80" and each sub-authority in
// decimal after a '-'. Compared in place, without building the text: the owner check runs where
// an allocation may fail.
inline bool IsTrustedInstallerSidText(const std::wstring& text) {
  constexpr wchar_t kPrefix[] = L"S-1-5-80";
  constexpr std::size_t kPrefixLength = sizeof(kPrefix) / sizeof(kPrefix[0]) - 1;
  if (text.compare(0, kPrefixLength, kPrefix) != 0) return false;
  std::size_t at = kPrefixLength;
  for (std::uint32_t part : kTrustedInstallerSubAuthorities) {
    wchar_t reversed[10];
    std::size_t digits = 0;
    do {
      reversed[digits++] = static_cast<wchar_t>(L'0' + part % 10);
      part /= 10;
    } while (part != 0);
    if (at >= text.size() || text[at++] != L'-') return false;
    while (digits > 0) {
      if (at >= text.size() || text[at++] != reversed[--digits]) return false;
    }
  }
  return at == text.size();
}
