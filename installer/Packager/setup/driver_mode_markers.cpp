// Deciding the driver-mode markers from a fresh scan of the argument text.
#include "driver_mode_markers.h"

#include "launcher_options.h"

DriverModeMarkerPlan PlanDriverModeMarkers(const std::wstring& args) {
  DriverModeMarkerPlan plan;
  if (!HasKernelModeOption(args)) return plan;
  plan.writeMarkers = true;
  const std::size_t at = args.find(L"-mode");
  if (at != std::wstring::npos) {
    const std::size_t begin = at + 5;
    plan.writeCustomerType = true;
    plan.customerType = ReadNumber(args.data() + begin, args.size() - begin);
  }
  return plan;
}
