// Tests of the driver-mode marker plan for a range of argument texts.
#include <gtest/gtest.h>

#include "setup/driver_mode_markers.h"

namespace {

// One argument text with the plan it must give. All three fields are compared in each row, so
// customerType has to be 0 even where writeCustomerType is false.
struct MarkerCase {
  const wchar_t* args;
  bool writeMarkers;
  bool writeCustomerType;
  std::int32_t customerType;
};

TEST(PlanDriverModeMarkers, FreshScanOfTheArguments) {
  // -KM and -km turn the markers on, -Km does not, and without them -mode is ignored. The number
  // comes from the first -mode: a space before it is skipped, =2 yields 0, and a value beyond 32
  // bits stops at 2147483647.
  const MarkerCase cases[] = {
      {L"-KM", true, false, 0},
      {L"-km -mode 7", true, true, 7},
      {L"-KM -mode", true, true, 0},
      {L"-KM -mode=2", true, true, 0},
      {L"-KM -mode2", true, true, 2},
      {L"-KM -mode-1", true, true, -1},
      {L"-KM -mode5 -mode6", true, true, 5},
      {L"-mode3", false, false, 0},
      {L"-Km -mode3", false, false, 0},
      {L"", false, false, 0},
      {L"-KM -Mode4", true, false, 0},
      {L"-KM -mode99999999999", true, true, 2147483647},
  };
  for (const MarkerCase& c : cases) {
    const DriverModeMarkerPlan plan = PlanDriverModeMarkers(c.args);
    EXPECT_EQ(plan.writeMarkers, c.writeMarkers) << c.args;
    EXPECT_EQ(plan.writeCustomerType, c.writeCustomerType) << c.args;
    EXPECT_EQ(plan.customerType, c.customerType) << c.args;
  }
}

TEST(PlanDriverModeMarkers, NegativeOneIsAllBitsSet) {
  EXPECT_EQ(static_cast<std::uint32_t>(PlanDriverModeMarkers(L"-KM -mode-1").customerType), 0xFFFFFFFFu);
}

}  // namespace
