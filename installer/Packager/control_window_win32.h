#pragma once
#include <windows.h>

#include <cstdint>

// The hidden window through which a cooperating program sets the exit code (1024) and ends
// the run (1025).
extern HWND ControlWindow;
extern HINSTANCE AppInstance;
extern std::int32_t ControlExitCode;
extern wchar_t TitleText[100];
extern wchar_t ControlClassName[100];

void LoadControlWindowTexts(HINSTANCE instance);
ATOM RegisterControlWindowClass(HINSTANCE instance);
int CreateControlWindow(HINSTANCE instance);
LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// GetMessageW / TranslateMessage / DispatchMessageW until WM_QUIT; returns ControlExitCode.
std::int32_t RunControlMessageLoop();
