// The command line the inner setup is started with.
#pragma once
#include <string>

// SetupOptions, " ", a double quote, the handshake, " " + the argument text when it is not
// empty, and a closing double quote. Quotes inside the argument text are copied as they are.
std::wstring BuildSetupCommandLine(const std::wstring& args, const std::wstring& setupOptions,
                                   const std::wstring& windowHandshake);
