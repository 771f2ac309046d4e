// The hidden control window and the final message loop.
#pragma once
#include <windows.h>

#include <cstdint>

// The hidden window through which a cooperating program sets the exit code (1024) and ends
// the run (1025). It ignores close requests; when it is destroyed all the same, the final loop
// ends with the code recorded so far.
extern HWND ControlWindow;
extern HINSTANCE AppInstance;
extern std::int32_t ControlExitCode;
// Whether a 1024 message has been handled since the start.
extern bool ControlExitCodeReported;
// The title and class name as loaded from the string table, in buffers of a fixed size
// (terminator included): a longer text is cut, never written past them.
constexpr int kControlWindowTextCapacity = 100;
extern wchar_t TitleText[kControlWindowTextCapacity];
extern wchar_t ControlClassName[kControlWindowTextCapacity];

void LoadControlWindowTexts(HINSTANCE instance);
ATOM RegisterControlWindowClass(HINSTANCE instance);
int CreateControlWindow(HINSTANCE instance);
LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Whether a program has reported an exit code: one was handled, or one waits in the queue.
bool ExitCodeReported();

// Removes end messages waiting in the queue for the control window.
void DiscardEndMessages();
// Posts the end message behind whatever waits in the queue; when the window is gone and can
// take no message, ends the loop directly, keeping the code recorded so far.
void EndMessageLoopAfterQueued();

// GetMessageW / TranslateMessage / DispatchMessageW until WM_QUIT; returns ControlExitCode.
std::int32_t RunControlMessageLoop();
