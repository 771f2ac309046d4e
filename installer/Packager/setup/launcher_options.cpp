// Option scans of the argument text: install mode, kernel mode, ports, language, numbers.
#include "launcher_options.h"

#include <cwchar>

#include "support/decimal_text.h"

bool HasOption(const std::wstring& args, const wchar_t* option) {
  return args.find(option) != std::wstring::npos;
}

std::int32_t ReadNumber(const wchar_t* text, std::size_t length) {
  const wchar_t* p = text;
  const wchar_t* end = text + length;
  while (p != end && (*p == L' ' || *p == L'\t' || *p == L'\n' || *p == L'\r' || *p == L'\v' ||
                      *p == L'\f')) {
    ++p;
  }
  return SaturatedDecimal(p, end);
}

const wchar_t* LanguageOptionFor(std::uint16_t langId) {
  switch (langId) {
    case 0x0411: return L"-l0x0411";
    case 0x0404: return L"-l0x0404";
    case 0x0804: return L"-l0x0804";
    default: return L"-l0x0409";
  }
}

void AppendLanguageOptions(std::wstring& setupOptions, std::uint16_t langId) {
  setupOptions += L" ";
  setupOptions += L"/hide_progress";
  setupOptions += L" ";
  setupOptions += LanguageOptionFor(langId);
}

InstallMode ParseInstallMode(const std::wstring& args, std::uint16_t langId,
                             std::wstring& setupOptions) {
  if (HasOption(args, L"-u3") || HasOption(args, L"-U3")) return InstallMode::Cleanup;
  setupOptions = L"/clone_wait";
  if (HasOption(args, L"-s1") || HasOption(args, L"-S1")) {
    AppendLanguageOptions(setupOptions, langId);
    return InstallMode::SilentInstall;
  }
  if (HasOption(args, L"-u1") || HasOption(args, L"-U1")) {
    AppendLanguageOptions(setupOptions, langId);
    return InstallMode::SilentUninstall;
  }
  return InstallMode::Interactive;
}

bool HasKernelModeOption(const std::wstring& args) {
  return HasOption(args, L"-KM") || HasOption(args, L"-km");
}

namespace {

// Reads the value of the first occurrence of `option`: the text right after it up to the next
// space (only U+0020 ends it) or the end. Returns false when the option is absent.
bool ReadPortValue(const std::wstring& args, const wchar_t* option, std::int32_t& value) {
  const std::size_t at = args.find(option);
  if (at == std::wstring::npos) return false;
  const std::size_t begin = at + std::wcslen(option);
  std::size_t end = args.find(L' ', begin);
  if (end == std::wstring::npos) end = args.size();
  value = ReadNumber(args.data() + begin, end - begin);
  return true;
}

PortCode ParseOnePort(const std::wstring& args, const wchar_t* comOption, const wchar_t* lptOption) {
  PortCode code = 0;
  std::int32_t n = 0;
  if (ReadPortValue(args, comOption, n) && n >= 1 && n <= 32) code = n;
  // A valid LPT number wins over the COM option; an invalid one leaves the COM result alone.
  if (ReadPortValue(args, lptOption, n) && n >= 1 && n <= 8) code = 32 + n;
  return code;
}

}  // namespace

void ParsePortOptions(const std::wstring& args, InstallMode mode, PortCode& printerPortCode,
                      PortCode& displayPortCode) {
  printerPortCode = 0;
  displayPortCode = 0;
  if (mode != InstallMode::SilentInstall) return;
  printerPortCode = ParseOnePort(args, L"-PQ:COM", L"-PQ:LPT");
  displayPortCode = ParseOnePort(args, L"-WV:COM", L"-WV:LPT");
}
