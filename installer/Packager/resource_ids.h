// Resource ids the code loads besides the payload table's rows.
#pragma once
// The resource script (resources/launcher.rc, resources/common_strings.rci) defines them under
// the same numbers.
#include <cstdint>

constexpr std::uint16_t kWindowTitleStringId = 60;     // the control window's title
constexpr std::uint16_t kInstanceNameStringId = 111;   // the control window's class and the instance mutex
constexpr std::uint16_t kSetupProgramStringId = 114;   // the inner setup's file name
constexpr std::uint16_t kProductCodeStringId = 123;    // the work folder's name
constexpr std::uint16_t kLauncherIconId = 115;         // the icon group
