// Tests of the handshake text and the inner setup's command line.
#include <gtest/gtest.h>

#include "setup/launcher_options.h"
#include "setup/setup_command_line.h"
#include "window/window_handshake.h"

namespace {

// The handle's 32 bits are printed as a signed number, so a value with the top bit set comes out
// negative: 0x80000010 becomes -2147483632.
TEST(WindowHandshake, SignedDecimalOfTheHandleBits) {
  EXPECT_EQ(BuildWindowHandshakeText(42), L"/W32:42:1024");
  EXPECT_EQ(BuildWindowHandshakeText(0), L"/W32:0:1024");
  EXPECT_EQ(BuildWindowHandshakeText(static_cast<std::int32_t>(0x80000010u)), L"/W32:-2147483632:1024");
  EXPECT_EQ(BuildWindowHandshakeText(-1), L"/W32:-1:1024");
  EXPECT_EQ(BuildWindowHandshakeText(2147483647), L"/W32:2147483647:1024");
  // Written as a subtraction because 2147483648 does not fit an int before the minus is applied.
  EXPECT_EQ(BuildWindowHandshakeText(-2147483647 - 1), L"/W32:-2147483648:1024");
}

struct CommandLineCase {
  const wchar_t* args;
  std::uint16_t langId;
  const wchar_t* commandLine;
};

// The setup options come from the mode scan, as in a real run.
TEST(BuildSetupCommandLine, JoinsOptionsHandshakeAndArguments) {
  // The handshake and the arguments share one pair of quotes, and quotes inside the arguments are
  // passed on unescaped. In the -u1 row language 0x0407 becomes 0x0409, while 0x0411 is kept.
  const CommandLineCase cases[] = {
      {L"", 0x0409, L"/clone_wait \"/W32:42:1024\""},
      {L"-KM", 0x0409, L"/clone_wait \"/W32:42:1024 -KM\""},
      {L"-s1 -KM -mode2 -PQ:COM3", 0x0411,
       L"/clone_wait /hide_progress -l0x0411 \"/W32:42:1024 -s1 -KM -mode2 -PQ:COM3\""},
      {L"-u1", 0x0407, L"/clone_wait /hide_progress -l0x0409 \"/W32:42:1024 -u1\""},
      {L"-s1 \"C:\\my files\\x.iss\"", 0x0409,
       L"/clone_wait /hide_progress -l0x0409 \"/W32:42:1024 -s1 \"C:\\my files\\x.iss\"\""},
      {L"/unknown foo", 0x0409, L"/clone_wait \"/W32:42:1024 /unknown foo\""},
  };
  for (const CommandLineCase& c : cases) {
    // ParseInstallMode has to run first: it fills this string, which the builder then places
    // before the quoted part.
    std::wstring setupOptions;
    ParseInstallMode(c.args, c.langId, setupOptions);
    EXPECT_EQ(BuildSetupCommandLine(c.args, setupOptions, BuildWindowHandshakeText(42)), c.commandLine);
  }
}

}  // namespace
