#include "platform/message_pump.h"
#include "platform/quit_signals.h"
#include "platform/windows/backend.h"
#include <deque>

namespace qm::platform {
namespace {

std::deque<Message> queued;

// The messages the saver acts on, as the procedure of its windows turns them into records.
// Keys count whichever of the saver's windows has the keyboard focus; mouse input only over the
// main window. Alt, F10 and keys held with Alt arrive as system keys and are left out.
bool translate(HWND window, UINT message, LPARAM lParam, Message& out)
{
    const bool main = window == win::mainHandle();
    switch (message) {
    case WM_KEYDOWN:
        out.kind = MessageKind::KeyDown;
        return true;
    case WM_LBUTTONDOWN:
        out.kind = MessageKind::LeftButtonDown;
        return main;
    case WM_RBUTTONDOWN:
        out.kind = MessageKind::RightButtonDown;
        return main;
    case WM_MOUSEMOVE:
        out = {MessageKind::MouseMove, int32_t(int16_t(LOWORD(lParam))), int32_t(int16_t(HIWORD(lParam)))};
        return main;
    case WM_CLOSE:
        out.kind = MessageKind::Close;
        return main;
    case WM_DESTROY:
        out.kind = MessageKind::Destroy;
        return main;
    default:
        return false;
    }
}

} // namespace

namespace win {

LRESULT CALLBACK saverWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Message m;
    if (translate(window, message, lParam, m)) {
        queued.push_back(m);
        return 0;
    }
    switch (message) {
    case WM_SYSCOMMAND:
        // Neither the screensaver start, the monitor power-off nor the window menu reach us.
        return 0;
    case WM_SETCURSOR:
        if (cursorHidden() && LOWORD(lParam) == HTCLIENT) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_ERASEBKGND:
        // GL paints the main window; the covers paint their black class brush.
        if (window == mainHandle()) return 1;
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace win

bool peekMessage(Message& out)
{
    if (takePendingQuit()) {
        out = {MessageKind::Quit, 0, 0};
        return true;
    }
    for (;;) {
        if (!queued.empty()) {
            out = queued.front();
            queued.pop_front();
            return true;
        }
        MSG msg{};
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
        if (msg.message == WM_QUIT) {
            out = {MessageKind::Quit, 0, 0};
            return true;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

} // namespace qm::platform
