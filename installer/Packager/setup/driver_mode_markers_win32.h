// Writing the driver-mode markers to the registry.
#pragma once
#include <string>

// Writes the planned values under the kernel-mode driver's service key ("CustomerType" first,
// each value in its own open of the existing key; nothing is created).
void WriteDriverModeMarkers(const std::wstring& args);
