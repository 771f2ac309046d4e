// The calls that need no fault, each with its reason (fault_allowed_calls.h).
#include "fault_allowed_calls.h"

#include <windows.h>

#include "fault_table.h"

namespace faults {

const AllowedCall kAllowedCalls[] = {
    // ALLOWED-ROWS
};
const unsigned kAllowedCallCount = sizeof kAllowedCalls / sizeof kAllowedCalls[0];

namespace {

bool Allowed(const std::string& module, const std::string& name) {
  for (const AllowedCall& call : kAllowedCalls) {
    if (name == call.name && (*call.module == '\0' ? module.empty() : lstrcmpiA(call.module, module.c_str()) == 0)) {
      return true;
    }
  }
  return false;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::vector<std::string> UnlistedCalls(const std::vector<std::string>& notes) {
  static const char kImport[] = "# import not intercepted: ";
  static const char kLookup[] = "# lookup not intercepted: ";
  std::vector<std::string> unlisted;
  for (const std::string& note : notes) {
    if (StartsWith(note, kImport)) {
      const std::string call = note.substr(sizeof kImport - 1);
      const std::size_t bang = call.find('!');
      const std::string module = call.substr(0, bang);
      const std::string name = bang == std::string::npos ? std::string() : call.substr(bang + 1);
      // A table row imported from another DLL than its row's is not intercepted either.
      if (!Allowed(module, name)) unlisted.push_back("import " + call);
    } else if (StartsWith(note, kLookup)) {
      const std::string name = note.substr(sizeof kLookup - 1);
      if (!Allowed(std::string(), name)) unlisted.push_back("lookup " + name);
    }
  }
  return unlisted;
}

}  // namespace faults
