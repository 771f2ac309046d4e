// Resource ids the code loads besides the payload table's rows, read by the compiler and by the
// resource script alike, so each id is written once.
#ifndef LAUNCHER_RESOURCE_IDS_H
#define LAUNCHER_RESOURCE_IDS_H

// Plain numbers for the resource compiler, which runs the C preprocessor with RC_INVOKED.
#define IDS_WINDOW_TITLE 60     // the control window's title
#define IDS_INSTANCE_NAME 111   // the control window's class and the instance mutex
#define IDS_SETUP_PROGRAM 114   // the inner setup's file name; its row in payload_files.def names it
#define IDS_PRODUCT_CODE 123    // the work folder's name
#define IDI_LAUNCHER 115        // the icon group

#ifndef RC_INVOKED
#include <cstdint>

constexpr std::uint16_t kWindowTitleStringId = IDS_WINDOW_TITLE;
constexpr std::uint16_t kInstanceNameStringId = IDS_INSTANCE_NAME;
constexpr std::uint16_t kSetupProgramStringId = IDS_SETUP_PROGRAM;
constexpr std::uint16_t kProductCodeStringId = IDS_PRODUCT_CODE;
constexpr std::uint16_t kLauncherIconId = IDI_LAUNCHER;
#endif

#endif
