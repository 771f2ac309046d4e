// Tests of the message catalogue: texts per language and per code, empty before init.
#include <gtest/gtest.h>

#include <cstdlib>

#include "window/message_catalog.h"

namespace {

// Other tests fill the catalogue; a re-executed child process sees it as the launcher does at
// start, before InitMessageCatalog.
TEST(MessageCatalogDeathTest, EmptyBeforeInit) {
  // The default style forks where it can, and the child would then inherit a catalogue that an
  // earlier test had filled.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool allEmpty = true;
        for (LauncherError code : {0, 101, 102, 103, 104, 106, 107, 1001}) {
          // One text that is not empty turns the flag false for good. The child can report to the
          // parent only through its exit code, here 1 in that case.
          allEmpty = allEmpty && GetMessageText(code).empty();
        }
        std::exit(allEmpty ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

struct LanguageCase {
  std::uint16_t langId;
  const wchar_t* alreadyRunning;
  const wchar_t* installFailed;
};

// The last three rows have no texts of their own and get English; 0x0C04 and 0x1004 do not borrow
// those of 0x0404, though they share its primary language.
TEST(MessageCatalog, ChoosesByWholeLanguageIdentifier) {
  const LanguageCase cases[] = {
      {0x0409, L"This installer is already running.", L"Installation failed."},
      {0x0411, L"本インストーラはすでに起動しています。", L"インストールに失敗しました。"},
      {0x0804, L"安装程序已经运行。", L"安装失败。"},
      {0x0404, L"安裝程序已經進行中。", L"安裝失敗。"},
      {0x0C04, L"This installer is already running.", L"Installation failed."},
      {0x1004, L"This installer is already running.", L"Installation failed."},
      {0x0407, L"This installer is already running.", L"Installation failed."},
  };
  for (const LanguageCase& c : cases) {
    // Each call must replace the language before it. The row 0x0C04 follows 0x0404, so a fallback
    // that merely left the catalogue alone would still return the 0x0404 texts and fail.
    InitMessageCatalog(c.langId);
    EXPECT_EQ(GetMessageText(101), c.alreadyRunning) << std::hex << c.langId;
    EXPECT_EQ(GetMessageText(1001), c.installFailed) << std::hex << c.langId;
  }
}

TEST(MessageCatalog, EveryCodeOfEachLanguage) {
  InitMessageCatalog(0x0409);
  EXPECT_EQ(GetMessageText(102), L"This operating system is not supported.\r\nInstallation canceled.");
  EXPECT_EQ(GetMessageText(103),
            L"Vantrel Virtual Port Driver with different operation mode is installed.\r\n"
            L"First, uninstall the Vantrel Virtual Port Driver with a different operation mode.");
  EXPECT_EQ(GetMessageText(104), L"Please log on administrator account.");
  // GetMessageText takes no language, so the catalogue must be filled again before another
  // language's texts are read.
  InitMessageCatalog(0x0411);
  EXPECT_EQ(GetMessageText(102), L"サポート対象外のOSの為、インストールできません。\r\nインストールを中止します。");
  EXPECT_EQ(GetMessageText(104), L"管理者権限で実行してください。");
  InitMessageCatalog(0x0804);
  EXPECT_EQ(GetMessageText(103),
            L"已安装具有不同操作模式的Vantrel虚拟端口驱动程序。\r\n首先，以其他操作模式卸载Vantrel虚拟端口驱动程序。");
  EXPECT_EQ(GetMessageText(104), L"请登录管理员帐户。");
  InitMessageCatalog(0x0404);
  EXPECT_EQ(GetMessageText(102), L"此作業系統不被支援。\r\n安裝中止。");
  EXPECT_EQ(GetMessageText(104), L"請使用管理員帳號登入。");
}

TEST(MessageCatalog, CodesWithoutTextAreEmpty) {
  InitMessageCatalog(0x0409);
  // 106 and 107 are real exit codes, but they arise in silent installs, which show no box for
  // them. Unknown codes, such as the neighbours of 1001, give an empty text and no failure.
  for (LauncherError code : {0, 105, 106, 107, 2, -1, 1000, 1002}) {
    EXPECT_EQ(GetMessageText(code), L"") << code;
  }
}

}  // namespace
