// The error-box texts, per language, and the text for a result code.
#pragma once
#include <cstdint>
#include <string>

#include "launcher_error.h"

// The five message texts of one language, in slot order.
struct MessageTexts {
  const wchar_t* alreadyRunning;
  const wchar_t* osNotSupported;
  const wchar_t* modeConflict;
  const wchar_t* notAdministrator;
  const wchar_t* installFailed;
};

// The texts for a whole 16-bit language identifier (primary and sub-language together).
const MessageTexts& MessageTextsForLanguage(std::uint16_t langId);

// Fills the process-wide slots for the given language. The Win32 entry point passes
// GetUserDefaultLangID().
void InitMessageCatalog(std::uint16_t langId);

// Text for a code; empty for 0, 106, 107, any unknown code, and before InitMessageCatalog.
std::wstring GetMessageText(LauncherError code);
