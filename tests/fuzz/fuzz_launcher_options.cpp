// Every scan of the argument text, the port check, the markers plan and the setup command line,
// fed with arbitrary text. Checks what must hold for any input.
#include <cstdlib>

#include "fuzz_input.h"
#include "setup/driver_mode_markers.h"
#include "setup/launcher_options.h"
#include "setup/setup_command_line.h"
#include "startup/startup_rules.h"
#include "window/window_handshake.h"

// The first two bytes become the language id and the rest the argument text; shorter input returns
// early, as size - 2 would wrap.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint16_t langId = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  const std::wstring args = WideTextFromBytes(data + 2, size - 2);

  std::wstring setupOptions;
  const InstallMode mode = ParseInstallMode(args, langId, setupOptions);
  if (mode == InstallMode::Cleanup && !setupOptions.empty()) std::abort();
  // rfind from position 0 matches only a prefix, so the option must come first.
  if (mode != InstallMode::Cleanup && setupOptions.rfind(L"/clone_wait", 0) != 0) std::abort();

  HasKernelModeOption(args);
  for (InstallMode m : {InstallMode::Interactive, InstallMode::SilentInstall, InstallMode::SilentUninstall,
                        InstallMode::Cleanup}) {
    // Starting at -1, outside 0 to 40, makes a port that ParsePortOptions leaves unset fail the
    // range check.
    PortCode printer = -1;
    PortCode display = -1;
    ParsePortOptions(args, m, printer, display);
    if (printer < 0 || printer > 40 || display < 0 || display > 40) std::abort();
    // Only a silent install may take ports from the text; the other modes must give 0 for both.
    if (m != InstallMode::SilentInstall && (printer != 0 || display != 0)) std::abort();
    const LauncherError result = CheckPortOptions(printer, display, 0);
    if (result != 0 && result != 106 && result != 107) std::abort();
  }

  const DriverModeMarkerPlan plan = PlanDriverModeMarkers(args);
  if (plan.writeCustomerType && !plan.writeMarkers) std::abort();

  ReadNumber(args.data(), args.size());

  // The product wraps to 32 bits, so handles of both signs occur: size 2 gives 1013904226, size 3
  // gives -626627309.
  const std::wstring handshake = BuildWindowHandshakeText(static_cast<std::int32_t>(size * 2654435761u));
  const std::wstring line = BuildSetupCommandLine(args, setupOptions, handshake);
  // The 2 is the space and opening quote, the last 1 the closing quote; non-empty arguments add a
  // space before them.
  const std::size_t expected = setupOptions.size() + 2 + handshake.size() + (args.empty() ? 0 : 1 + args.size()) + 1;
  if (line.size() != expected || line.back() != L'"') std::abort();
  return 0;
}
