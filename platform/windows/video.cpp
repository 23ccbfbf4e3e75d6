/*
 * Registers the saver's two window classes and unregisters them again, with videoOpen marking the
 * registered state and lastError keeping the message that videoError reports. initVideo can be
 * called any number of times, and later calls return true at once. shutdownVideo acts only after a
 * successful initVideo.
 */
#include "platform/video.h"
#include "platform/windows/backend.h"
#include <string>

namespace qm::platform {
namespace {
bool videoOpen = false;
std::string lastError;
}

namespace win {
HINSTANCE instance()
{
    // Without a name, this is the executable's own module handle.
    return GetModuleHandleA(nullptr);
}
}

// Registers the window classes of the saver: "MyWindow" for the GL window and "FakeMonitor" for
// the black covers of further monitors.
bool initVideo()
{
    if (videoOpen) return true;
    WNDCLASSA main{};
    main.style = CS_OWNDC;
    main.lpfnWndProc = win::saverWindowProcedure;
    main.hInstance = win::instance();
    main.hCursor = LoadCursor(nullptr, IDC_ARROW);
    main.lpszClassName = win::MAIN_WINDOW_CLASS;
    // The cover class takes the procedure, instance and cursor from the main class. It drops
    // CS_OWNDC and gets a black background brush.
    WNDCLASSA cover = main;
    cover.style = 0;
    cover.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    cover.lpszClassName = win::COVER_WINDOW_CLASS;
    // A class left registered by an earlier run counts as success.
    if (!RegisterClassA(&main) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        lastError = "cannot register the window class MyWindow";
        return false;
    }
    if (!RegisterClassA(&cover) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        lastError = "cannot register the window class FakeMonitor";
        // The first class is undone, so a later call starts again from nothing.
        UnregisterClassA(win::MAIN_WINDOW_CLASS, win::instance());
        return false;
    }
    videoOpen = true;
    return true;
}

const char* videoError()
{
    return lastError.c_str();
}

void shutdownVideo()
{
    if (!videoOpen) return;
    UnregisterClassA(win::MAIN_WINDOW_CLASS, win::instance());
    UnregisterClassA(win::COVER_WINDOW_CLASS, win::instance());
    videoOpen = false;
}

} // namespace qm::platform
