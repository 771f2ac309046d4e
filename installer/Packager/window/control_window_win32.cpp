// The hidden control window: exit-code and end messages, the final message loop.
#include "window/control_window_win32.h"

#include "resource_ids.h"
#include "window/window_handshake.h"

HWND ControlWindow = nullptr;
HINSTANCE AppInstance = nullptr;
std::int32_t ControlExitCode = 0;
bool ControlExitCodeReported = false;
wchar_t TitleText[kControlWindowTextCapacity] = {};
wchar_t ControlClassName[kControlWindowTextCapacity] = {};

void LoadControlWindowTexts(HINSTANCE instance) {
  LoadStringW(instance, kWindowTitleStringId, TitleText, kControlWindowTextCapacity);
  LoadStringW(instance, kInstanceNameStringId, ControlClassName, kControlWindowTextCapacity);
}

ATOM RegisterControlWindowClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = ControlWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kLauncherIconId));
  windowClass.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(kLauncherIconId));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = ControlClassName;
  return RegisterClassExW(&windowClass);
}

int CreateControlWindow(HINSTANCE instance) {
  AppInstance = instance;
  ControlWindow = CreateWindowExW(0, ControlClassName, TitleText, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                                  CW_USEDEFAULT, 0, nullptr, nullptr, instance, nullptr);
  if (ControlWindow == nullptr) return 0;
  ShowWindow(ControlWindow, SW_HIDE);
  UpdateWindow(ControlWindow);
  return 1;
}

LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kSetExitCodeMessage:
      ControlExitCode = static_cast<std::int32_t>(wParam & 0xFFFF);
      ControlExitCodeReported = true;
      return 0;
    case kEndMessage:
      PostQuitMessage(0);
      return 0;
    // A close request would destroy the window, and the end message could then no longer reach
    // it: the run would wait forever. The window stays until the run ends.
    case WM_CLOSE:
      return 0;
    // Gone all the same: the final loop must still end, with the code recorded so far.
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool ExitCodeReported() {
  if (ControlExitCodeReported) return true;
  // Posted codes wait in the queue for the final loop; the window procedure has not seen them.
  MSG message;
  return ControlWindow != nullptr &&
         PeekMessageW(&message, ControlWindow, kSetExitCodeMessage, kSetExitCodeMessage, PM_NOREMOVE) != FALSE;
}

void DiscardEndMessages() {
  MSG message;
  while (ControlWindow != nullptr && PeekMessageW(&message, ControlWindow, kEndMessage, kEndMessage, PM_REMOVE)) {
  }
}

void EndMessageLoopAfterQueued() {
  if (ControlWindow == nullptr || !PostMessageW(ControlWindow, kEndMessage, 0, 0)) PostQuitMessage(0);
}

std::int32_t RunControlMessageLoop() {
  MSG message;
  // GetMessageW returns -1 on an invalid call; treat it like the quit rather than spin.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return ControlExitCode;
}
