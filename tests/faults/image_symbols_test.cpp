// Call sites of both word sizes are named alike: a 32-bit image's symbols carry a '_' prefix and
// a __stdcall function's "@<bytes>" suffix, which must go before the name is demangled or
// compared (the runner keys pinned rows and the runtime start-up's listing on these names).
// Prints one line per case and ends with "N passed, M failed".
#include <windows.h>

#include <cstdio>
#include <string>

#include "image_symbols.h"

int main() {
  struct Case {
    WORD machine;
    const char* raw;
    const char* expected;
  };
  const Case cases[] = {
      {IMAGE_FILE_MACHINE_I386, "_wWinMain@16", "wWinMain"},
      {IMAGE_FILE_MACHINE_I386, "___tmainCRTStartup", "__tmainCRTStartup"},
      {IMAGE_FILE_MACHINE_I386, "__Z3fooi", "foo(int)"},
      {IMAGE_FILE_MACHINE_I386, "__Z3fooi@4", "foo(int)"},
      {IMAGE_FILE_MACHINE_I386, "__ZN12_GLOBAL__N_12NtEv", "(anonymous namespace)::Nt()"},
      // Not a byte count after the '@': part of the name.
      {IMAGE_FILE_MACHINE_I386, "_name@x", "name@x"},
      {IMAGE_FILE_MACHINE_I386, "_name@", "name@"},
      // A 64-bit image's names are the source's already.
      {IMAGE_FILE_MACHINE_AMD64, "__tmainCRTStartup", "__tmainCRTStartup"},
      {IMAGE_FILE_MACHINE_AMD64, "_Z3fooi", "foo(int)"},
      {IMAGE_FILE_MACHINE_AMD64, "wWinMain", "wWinMain"},
  };
  int passed = 0;
  int failed = 0;
  for (const Case& c : cases) {
    const std::string got = faults::SymbolName(c.raw, c.machine);
    const bool ok = got == c.expected;
    std::printf("%s: %s %s -> %s%s%s\n", ok ? "ok" : "FAILED", c.machine == IMAGE_FILE_MACHINE_I386 ? "i386" : "amd64",
                c.raw, c.expected, ok ? "" : ", got ", ok ? "" : got.c_str());
    (ok ? passed : failed)++;
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
