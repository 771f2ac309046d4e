// The launcher's message texts in every language it speaks, read by the compiler (the error
// boxes' catalogue) and by the resource script (the string table) alike, so each text is
// written once. UTF-8; the code widens them with L"" in front.
#ifndef LAUNCHER_MESSAGE_TEXTS_H
#define LAUNCHER_MESSAGE_TEXTS_H

#define MSG_ALREADY_RUNNING_EN "This installer is already running."
#define MSG_OS_NOT_SUPPORTED_EN "This operating system is not supported.\r\nInstallation canceled."
#define MSG_MODE_CONFLICT_EN                                                         \
  "Vantrel Virtual Port Driver with different operation mode is installed.\r\n" \
  "First, uninstall the Vantrel Virtual Port Driver with a different operation mode."
#define MSG_NOT_ADMINISTRATOR_EN "Please log on administrator account."
#define MSG_INSTALL_FAILED_EN "Installation failed."
// Only in the string table; a single literal, as the resource script takes it best.
#define MSG_NOT_ELEVATED_EN "Failed to run installer.\r\nYou may not log on administrator account.\r\nYou must run this installer in Administrator rights."

#define MSG_ALREADY_RUNNING_JA "本インストーラはすでに起動しています。"
#define MSG_OS_NOT_SUPPORTED_JA "サポート対象外のOSの為、インストールできません。\r\nインストールを中止します。"
#define MSG_MODE_CONFLICT_JA                                                         \
  "動作モードが違うVantrel Virtual Port Driverがインストールされています。\r\n" \
  "初めに動作モードが違うVantrel Virtual Port Driverをアンインストールしてください。"
#define MSG_NOT_ADMINISTRATOR_JA "管理者権限で実行してください。"
#define MSG_INSTALL_FAILED_JA "インストールに失敗しました。"
#define MSG_NOT_ELEVATED_JA "インストーラ起動に失敗しました。\r\n管理者権限で実行していない可能性があります。\r\n管理者権限で実行していることを確認してください。"

#define MSG_ALREADY_RUNNING_ZH_CN "安装程序已经运行。"
#define MSG_OS_NOT_SUPPORTED_ZH_CN "此操作系统不被支持。\r\n安装中止。"
#define MSG_MODE_CONFLICT_ZH_CN                                  \
  "已安装具有不同操作模式的Vantrel虚拟端口驱动程序。\r\n" \
  "首先，以其他操作模式卸载Vantrel虚拟端口驱动程序。"
#define MSG_NOT_ADMINISTRATOR_ZH_CN "请登录管理员帐户。"
#define MSG_INSTALL_FAILED_ZH_CN "安装失败。"

#define MSG_ALREADY_RUNNING_ZH_TW "安裝程序已經進行中。"
#define MSG_OS_NOT_SUPPORTED_ZH_TW "此作業系統不被支援。\r\n安裝中止。"
#define MSG_MODE_CONFLICT_ZH_TW                                  \
  "已安裝具有不同操作模式的Vantrel虛擬端口驅動程序。\r\n" \
  "首先，以其他操作模式卸載Vantrel虛擬端口驅動程序。"
#define MSG_NOT_ADMINISTRATOR_ZH_TW "請使用管理員帳號登入。"
#define MSG_INSTALL_FAILED_ZH_TW "安裝失敗。"

#endif
