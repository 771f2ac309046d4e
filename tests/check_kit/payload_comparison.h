// What a stand-in saw beside it, against what the launcher carries.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PayloadFileFacts {
  std::string path;  // relative to the folder the files were written into, "\"-separated
  std::uint64_t size = 0;
  std::string hash;  // FNV-1a 64, 16 lower-case hex digits (standins/common/fnv1a64.h)
};

// "<relative path>|<size>|<hash>", as the stand-ins' reports give a file; false otherwise.
bool ParseSeenFile(const std::string& value, PayloadFileFacts& file);

// Every expected file seen with its size and hash, and nothing seen beside them but the names
// in `allowedExtra`: one problem per file that differs, is missing or should not be there.
std::vector<std::string> PayloadDifferences(const std::vector<PayloadFileFacts>& expected,
                                            const std::vector<PayloadFileFacts>& seen,
                                            const std::vector<std::string>& allowedExtra);
