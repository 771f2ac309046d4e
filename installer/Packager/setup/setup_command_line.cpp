// The inner setup's command line: its options, then the handshake and arguments in quotes.
#include "setup_command_line.h"

std::wstring BuildSetupCommandLine(const std::wstring& args, const std::wstring& setupOptions,
                                   const std::wstring& windowHandshake) {
  std::wstring line = setupOptions;
  line += L" ";
  line += L"\"";
  line += windowHandshake;
  if (!args.empty()) {
    line += L" ";
    line += args;
  }
  line += L"\"";
  return line;
}
