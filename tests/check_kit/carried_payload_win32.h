// The payload a launcher carries, read from its own file: what the stand-ins must see.
#pragma once
#include <string>
#include <vector>

#include "payload_comparison.h"

struct CarriedPayload {
  std::vector<PayloadFileFacts> install;  // paths relative to the work folder
  std::vector<PayloadFileFacts> cleanup;  // file names in the work folder
};

// Each file of the payload table from the launcher's raw-data resources, mapped as data (no
// code of it runs). False, with the reason, when the file or a resource cannot be read.
bool ReadCarriedPayload(const std::wstring& launcher, CarriedPayload& payload, std::string& problem);
