// Option scans of the argument text: install mode, kernel mode, ports, language, numbers.
#pragma once
#include <cstdint>
#include <string>

#include "../launcher_error.h"

// Every scan here is an exact, case-sensitive substring search in the whole argument text;
// the text is never split into words.

// True when `option` occurs anywhere in `args`.
bool HasOption(const std::wstring& args, const wchar_t* option);

// The number reading rule: leading white space is skipped, then an optional sign, then decimal
// digits up to the first non-digit. No digits reads as 0; values beyond the signed 32-bit range
// read as the nearest limit. Reads [text, text + length).
std::int32_t ReadNumber(const wchar_t* text, std::size_t length);

// The language option appended for silent modes: -l0x0411, -l0x0404, -l0x0804 or -l0x0409.
const wchar_t* LanguageOptionFor(std::uint16_t langId);

// Appends " /hide_progress -l0x...." to `setupOptions`.
void AppendLanguageOptions(std::wstring& setupOptions, std::uint16_t langId);

// Chooses the mode and sets `setupOptions` ("/clone_wait", plus the language options in the
// silent modes; untouched in Cleanup). langId is the user's default language identifier.
InstallMode ParseInstallMode(const std::wstring& args, std::uint16_t langId,
                             std::wstring& setupOptions);

// "-KM" or "-km" anywhere in the text.
bool HasKernelModeOption(const std::wstring& args);

// Printer and display port codes; both 0 outside SilentInstall.
void ParsePortOptions(const std::wstring& args, InstallMode mode, PortCode& printerPortCode,
                      PortCode& displayPortCode);
