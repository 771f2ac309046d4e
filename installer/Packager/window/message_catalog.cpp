// The error-box texts in each language and the choice among them by language identifier.
#include "window/message_catalog.h"

#include "resources/message_texts.h"

namespace {

// Slot order: already running, OS not supported, mode conflict, not administrator, install failed.
const MessageTexts kEnglish = {
    L"" MSG_ALREADY_RUNNING_EN, L"" MSG_OS_NOT_SUPPORTED_EN, L"" MSG_MODE_CONFLICT_EN,
    L"" MSG_NOT_ADMINISTRATOR_EN, L"" MSG_INSTALL_FAILED_EN,
};

const MessageTexts kJapanese = {
    L"" MSG_ALREADY_RUNNING_JA, L"" MSG_OS_NOT_SUPPORTED_JA, L"" MSG_MODE_CONFLICT_JA,
    L"" MSG_NOT_ADMINISTRATOR_JA, L"" MSG_INSTALL_FAILED_JA,
};

const MessageTexts kSimplifiedChinese = {
    L"" MSG_ALREADY_RUNNING_ZH_CN, L"" MSG_OS_NOT_SUPPORTED_ZH_CN, L"" MSG_MODE_CONFLICT_ZH_CN,
    L"" MSG_NOT_ADMINISTRATOR_ZH_CN, L"" MSG_INSTALL_FAILED_ZH_CN,
};

const MessageTexts kTraditionalChinese = {
    L"" MSG_ALREADY_RUNNING_ZH_TW, L"" MSG_OS_NOT_SUPPORTED_ZH_TW, L"" MSG_MODE_CONFLICT_ZH_TW,
    L"" MSG_NOT_ADMINISTRATOR_ZH_TW, L"" MSG_INSTALL_FAILED_ZH_TW,
};

// Process-wide slots; empty until InitMessageCatalog.
std::wstring MsgAlreadyRunning;
std::wstring MsgOsNotSupported;
std::wstring MsgModeConflict;
std::wstring MsgNotAdministrator;
std::wstring MsgInstallFailed;
std::wstring LastMessageText;

}  // namespace

const MessageTexts& MessageTextsForLanguage(std::uint16_t langId) {
  // Whole identifiers only: 0x0C04 and 0x1004 are Chinese too, yet get English.
  switch (langId) {
    case 0x0411: return kJapanese;
    case 0x0404: return kTraditionalChinese;
    case 0x0804: return kSimplifiedChinese;
    default: return kEnglish;
  }
}

void InitMessageCatalog(std::uint16_t langId) {
  const MessageTexts& texts = MessageTextsForLanguage(langId);
  MsgAlreadyRunning = texts.alreadyRunning;
  MsgOsNotSupported = texts.osNotSupported;
  MsgModeConflict = texts.modeConflict;
  MsgNotAdministrator = texts.notAdministrator;
  MsgInstallFailed = texts.installFailed;
}

std::wstring GetMessageText(LauncherError code) {
  switch (code) {
    case launcher_error::AlreadyRunning: LastMessageText = MsgAlreadyRunning; break;
    case launcher_error::OsNotSupported: LastMessageText = MsgOsNotSupported; break;
    case launcher_error::DriverModeConflict: LastMessageText = MsgModeConflict; break;
    case launcher_error::NotAdministrator: LastMessageText = MsgNotAdministrator; break;
    case launcher_error::InstallFailed: LastMessageText = MsgInstallFailed; break;
    default: LastMessageText.clear(); break;
  }
  return LastMessageText;
}
