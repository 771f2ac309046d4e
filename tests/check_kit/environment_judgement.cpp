// Whether a setup program's environment is the run's own and the machine's, not the user's.
#include "environment_judgement.h"

namespace {

std::string Normal(std::string path) {
  for (char& c : path) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '/') c = '\\';
  }
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

const std::string* Find(const ChildEnvironmentFacts& facts, const std::string& name) {
  for (const auto& variable : facts.variables) {
    if (Normal(variable.first) == Normal(name)) return &variable.second;
  }
  return nullptr;
}

std::vector<std::string> Entries(const std::string& name, const std::string& value) {
  if (Normal(name) != "path") return {value};
  std::vector<std::string> entries;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = value.find(';', at);
    entries.push_back(value.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return entries;
    at = end + 1;
  }
}

}  // namespace

bool PathInFolder(const std::string& path, const std::string& folder) {
  const std::string p = Normal(path);
  const std::string f = Normal(folder);
  if (f.empty()) return false;
  return p == f || (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '\\');
}

std::vector<std::string> ChildEnvironmentProblems(const ChildEnvironmentFacts& facts) {
  std::vector<std::string> problems;
  for (const char* name : {"TEMP", "TMP"}) {
    const std::string* value = Find(facts, name);
    if (value == nullptr) {
      problems.push_back(std::string(name) + " missing");
    } else if (!PathInFolder(*value, facts.workFolder) || Normal(*value) == Normal(facts.workFolder)) {
      problems.push_back(std::string(name) + "=" + *value + " is not inside the work folder");
    }
  }
  if (!facts.tempWritten) problems.push_back("no file could be made in TEMP");
  if (Find(facts, "PATH") == nullptr) problems.push_back("PATH missing");
  for (const auto& variable : facts.variables) {
    for (const std::string& entry : Entries(variable.first, variable.second)) {
      for (const std::string& folder : facts.userFolders) {
        if (PathInFolder(entry, folder)) {
          problems.push_back(variable.first + " holds the user's " + entry);
          break;
        }
      }
    }
  }
  return problems;
}
