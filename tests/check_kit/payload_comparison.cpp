// What a stand-in saw beside it, against what the launcher carries.
#include "payload_comparison.h"

#include <algorithm>
#include <map>

bool ParseSeenFile(const std::string& value, PayloadFileFacts& file) {
  const std::size_t second = value.rfind('|');
  if (second == std::string::npos || second == 0) return false;
  const std::size_t first = value.rfind('|', second - 1);
  if (first == std::string::npos || first == 0) return false;
  const std::string size = value.substr(first + 1, second - first - 1);
  if (size.empty() || size.size() > 19 || size.find_first_not_of("0123456789") != std::string::npos) return false;
  file.path = value.substr(0, first);
  file.size = std::stoull(size);
  file.hash = value.substr(second + 1);
  return file.hash.size() == 16 && file.hash.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::vector<std::string> PayloadDifferences(const std::vector<PayloadFileFacts>& expected,
                                            const std::vector<PayloadFileFacts>& seen,
                                            const std::vector<std::string>& allowedExtra) {
  std::map<std::string, const PayloadFileFacts*> seenByPath;
  for (const PayloadFileFacts& file : seen) seenByPath[file.path] = &file;
  std::vector<std::string> problems;
  for (const PayloadFileFacts& file : expected) {
    const auto found = seenByPath.find(file.path);
    if (found == seenByPath.end()) {
      problems.push_back(file.path + " missing");
      continue;
    }
    if (found->second->size != file.size || found->second->hash != file.hash) {
      problems.push_back(file.path + " differs (" + std::to_string(found->second->size) + " bytes, " +
                         found->second->hash + "; carried: " + std::to_string(file.size) + " bytes, " + file.hash + ")");
    }
    seenByPath.erase(found);
  }
  for (const auto& left : seenByPath) {
    if (std::find(allowedExtra.begin(), allowedExtra.end(), left.first) == allowedExtra.end()) {
      problems.push_back(left.first + " is no payload file");
    }
  }
  return problems;
}
