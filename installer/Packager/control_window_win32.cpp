/*
 * Turns messages sent to a hidden window into the value the message loop returns. The texts have
 * to be loaded first, since registration and creation both use ControlClassName; then the class is
 * registered, the window created and the loop run. ControlWindowProc and the loop share
 * ControlExitCode: one message stores it, another posts the quit that makes the loop return it.
 */
#include "control_window_win32.h"

#include "window_handshake.h"

HWND ControlWindow = nullptr;
HINSTANCE AppInstance = nullptr;
std::int32_t ControlExitCode = 0;
wchar_t TitleText[100] = {};
wchar_t ControlClassName[100] = {};

void LoadControlWindowTexts(HINSTANCE instance) {
  LoadStringW(instance, 60, TitleText, 100);
  LoadStringW(instance, 111, ControlClassName, 100);
}

ATOM RegisterControlWindowClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = ControlWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(115));
  windowClass.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(115));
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
      // Only the low 16 bits are kept, so a negative code comes out positive: -1 is stored as
      // 65535, and 65536 as 0.
      ControlExitCode = static_cast<std::int32_t>(wParam & 0xFFFF);
      return 0;
    case kEndMessage:
      // The 0 here is not the result: the loop returns ControlExitCode, which is still 0 when no
      // code was sent.
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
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
