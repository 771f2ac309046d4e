// The error-box texts in each language and the choice among them by language identifier.
#include "message_catalog.h"

namespace {

// Slot order: already running, OS not supported, mode conflict, not administrator, install failed.
const MessageTexts kEnglish = {
    L"This installer is already running.",
    L"This operating system is not supported.\r\nInstallation canceled.",
    L"Vantrel Virtual Port Driver with different operation mode is installed.\r\n"
    L"First, uninstall the Vantrel Virtual Port Driver with a different operation mode.",
    L"Please log on administrator account.",
    L"Installation failed.",
};

// Entries follow the slot order given above kEnglish. The two adjacent literals without a comma
// form one entry, the mode conflict text; a comma between them would shift every later text.
const MessageTexts kJapanese = {
    L"本インストーラはすでに起動しています。",
    L"サポート対象外のOSの為、インストールできません。\r\nインストールを中止します。",
    L"動作モードが違うVantrel Virtual Port Driverがインストールされています。\r\n"
    L"初めに動作モードが違うVantrel Virtual Port Driverをアンインストールしてください。",
    L"管理者権限で実行してください。",
    L"インストールに失敗しました。",
};

const MessageTexts kSimplifiedChinese = {
    L"安装程序已经运行。",
    L"此操作系统不被支持。\r\n安装中止。",
    L"已安装具有不同操作模式的Vantrel虚拟端口驱动程序。\r\n"
    L"首先，以其他操作模式卸载Vantrel虚拟端口驱动程序。",
    L"请登录管理员帐户。",
    L"安装失败。",
};

const MessageTexts kTraditionalChinese = {
    L"安裝程序已經進行中。",
    L"此作業系統不被支援。\r\n安裝中止。",
    L"已安裝具有不同操作模式的Vantrel虛擬端口驅動程序。\r\n"
    L"首先，以其他操作模式卸載Vantrel虛擬端口驅動程序。",
    L"請使用管理員帳號登入。",
    L"安裝失敗。",
};

// Process-wide slots; empty until InitMessageCatalog.
std::wstring MsgAlreadyRunning;
std::wstring MsgOsNotSupported;
std::wstring MsgModeConflict;
std::wstring MsgNotAdministrator;
std::wstring MsgInstallFailed;
// Holds the text chosen by the latest GetMessageText call.
std::wstring LastMessageText;

}  // namespace

// The reference points to a constant with static lifetime, so callers may keep it. For example,
// 0x0411 selects Japanese, while 0x0407 matches no case and gets English.
const MessageTexts& MessageTextsForLanguage(std::uint16_t langId) {
  // Whole identifiers only: 0x0C04 and 0x1004 are Chinese too, yet get English.
  switch (langId) {
    case 0x0411: return kJapanese;
    case 0x0404: return kTraditionalChinese;
    case 0x0804: return kSimplifiedChinese;
    default: return kEnglish;
  }
}

// Must run before GetMessageText, which reads only these slots and would return empty text for
// every code. A second call with another language replaces all five texts.
void InitMessageCatalog(std::uint16_t langId) {
  const MessageTexts& texts = MessageTextsForLanguage(langId);
  MsgAlreadyRunning = texts.alreadyRunning;
  MsgOsNotSupported = texts.osNotSupported;
  MsgModeConflict = texts.modeConflict;
  MsgNotAdministrator = texts.notAdministrator;
  MsgInstallFailed = texts.installFailed;
}

// Texts come from the slots, not from the language tables, so the language is fixed by the last
// InitMessageCatalog call.
std::wstring GetMessageText(LauncherError code) {
  switch (code) {
    case launcher_error::AlreadyRunning: LastMessageText = MsgAlreadyRunning; break;
    case launcher_error::OsNotSupported: LastMessageText = MsgOsNotSupported; break;
    case launcher_error::DriverModeConflict: LastMessageText = MsgModeConflict; break;
    case launcher_error::NotAdministrator: LastMessageText = MsgNotAdministrator; break;
    case launcher_error::InstallFailed: LastMessageText = MsgInstallFailed; break;
    // Codes without a slot, such as 106 and 107, give an empty string; clearing keeps the previous
    // call's text from being returned for them.
    default: LastMessageText.clear(); break;
  }
  // Returned as a copy, so a later call does not change a text already handed out.
  return LastMessageText;
}
