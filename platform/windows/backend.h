// What the Windows backend's files share (never included outside platform/windows/).
#pragma once
#include "platform/message_pump.h"
#include "platform/windows/win32.h"

namespace qm::platform::win {

constexpr const char* MAIN_WINDOW_CLASS = "MyWindow";
constexpr const char* COVER_WINDOW_CLASS = "FakeMonitor";
constexpr const char* WINDOW_TITLE = "Quillmark";

HINSTANCE instance();
HWND mainHandle();
HDC mainDeviceContext();

// The procedure of the saver's windows (message_pump.cpp).
LRESULT CALLBACK saverWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Puts the requested full-screen mode on the primary display and fits the main window to it;
// false when nothing changed (display.cpp).
bool applyRequestedMode(HWND mainWindow);
// Whether the saver hides the cursor over its windows (cursor.cpp).
bool cursorHidden();

}
