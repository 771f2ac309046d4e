// Whether a setup program's environment is the run's own and the machine's, not the user's.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct ChildEnvironmentFacts {
  // The variables as the child reported them ("env_<name>" lines); a missing one is absent.
  std::vector<std::pair<std::string, std::string>> variables;
  bool tempWritten = false;  // the child could make a file in its TEMP
  std::string workFolder;    // the launcher's work folder, where TEMP and TMP must lie
  // Folders only the user's own environment names (the kit's user variable, the user's TEMP):
  // nothing the child was handed may lie in them.
  std::vector<std::string> userFolders;
};

// Whether `path` is `folder` or lies below it, compared without regard to ASCII case and
// trailing backslashes.
bool PathInFolder(const std::string& path, const std::string& folder);

// One problem per fault: TEMP or TMP missing or outside the work folder, TEMP not writable, no
// PATH, and any variable (each PATH entry on its own) in a folder of the user's.
std::vector<std::string> ChildEnvironmentProblems(const ChildEnvironmentFacts& facts);
