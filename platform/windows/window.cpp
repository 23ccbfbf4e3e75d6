/*
 * Creates one main window with its GL context, plus black cover windows. All of them are kept in
 * file-wide state that the win helpers and the GL surface read. A second main window is refused
 * while one exists. A failed pixel format or context leaves the window without GL and without
 * error. destroyWindow releases the GL context, then the device context, and deletes the Window
 * object before destroying its handle.
 */
#include "platform/window.h"
#include "platform/gl_surface.h"
#include "platform/video.h"
#include "platform/windows/backend.h"
#include <vector>

namespace qm::platform {

// Pairs a system handle with a cover flag. Cover windows are also listed in coverWindows.
class Window {
public:
    virtual ~Window() = default;
    HWND handle = nullptr;
    bool cover = false;
};

namespace {

// Every window is kept topmost and gets a taskbar button.
constexpr DWORD EXTENDED_STYLES = WS_EX_APPWINDOW | WS_EX_TOPMOST;

Window* theMainWindow = nullptr;
// Both contexts belong only to the main window.
HDC deviceContext = nullptr;
HGLRC glContext = nullptr;
std::vector<Window*> coverWindows;

// 32-bit RGBA, 24-bit depth, 8-bit stencil, double-buffered, drawn by GL into a window.
PIXELFORMATDESCRIPTOR requestedFormat()
{
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

// The requested format; when the driver offers none like it, whatever double-buffered format it
// gives by default.
bool setPixelFormat(HDC dc)
{
    PIXELFORMATDESCRIPTOR pfd = requestedFormat();
    int format = ChoosePixelFormat(dc, &pfd);
    if (format && SetPixelFormat(dc, format, &pfd)) return true;
    // The fallback leaves colour, alpha, depth and stencil sizes at zero, so the driver picks
    // them.
    PIXELFORMATDESCRIPTOR plain{};
    plain.nSize = sizeof plain;
    plain.nVersion = 1;
    plain.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    plain.iPixelType = PFD_TYPE_RGBA;
    format = ChoosePixelFormat(dc, &plain);
    return format && SetPixelFormat(dc, format, &plain);
}

void swapWindow(void* surface)
{
    SwapBuffers(static_cast<HDC>(surface));
}

// A failed context is not fatal: the window stays, and GL calls then draw nothing.
void createContextFor(HWND window)
{
    // The device context is kept even when the format fails, so destroyWindow still releases it.
    deviceContext = GetDC(window);
    if (!deviceContext || !setPixelFormat(deviceContext)) return;
    glContext = wglCreateContext(deviceContext);
    if (!glContext) return;
    if (!wglMakeCurrent(deviceContext, glContext)) {
        wglDeleteContext(glContext);
        glContext = nullptr;
        return;
    }
    // From here on, the GL surface's swap calls SwapBuffers on this device context.
    setCurrentSwap(swapWindow, deviceContext);
}

HWND createHandle(const char* windowClass, DWORD styles, const Rect& rect)
{
    // Size comes from the edges: left 100 and right 740 give a width of 640.
    return CreateWindowExA(EXTENDED_STYLES, windowClass, win::WINDOW_TITLE, styles, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, win::instance(),
                           nullptr);
}

} // namespace

namespace win {
HWND mainHandle()
{
    return theMainWindow ? theMainWindow->handle : nullptr;
}
HDC mainDeviceContext()
{
    // Null once the main window is gone.
    return theMainWindow ? deviceContext : nullptr;
}
}

Window* createMainWindow(const Rect& rect)
{
    if (theMainWindow || !initVideo()) return nullptr;
    // Unlike the covers, this window is created without WS_VISIBLE.
    HWND handle = createHandle(win::MAIN_WINDOW_CLASS, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect);
    if (!handle) return nullptr;
    theMainWindow = new Window;
    theMainWindow->handle = handle;
    createContextFor(handle);
    win::applyRequestedMode(handle);
    return theMainWindow;
}

Window* createCoverWindow(const Rect& rect)
{
    if (!initVideo()) return nullptr;
    HWND handle = createHandle(win::COVER_WINDOW_CLASS, WS_POPUP | WS_VISIBLE, rect);
    if (!handle) return nullptr;
    auto* window = new Window;
    window->handle = handle;
    window->cover = true;
    coverWindows.push_back(window);
    return window;
}

void showWindow(Window* window)
{
    if (!window) return;
    ShowWindow(window->handle, SW_SHOW);
    UpdateWindow(window->handle);
}

void focusWindow(Window* window)
{
    if (!window) return;
    SetForegroundWindow(window->handle);
    SetFocus(window->handle);
}

void destroyWindow(Window* window)
{
    if (!window) return;
    // The context goes first, while the device context it was made on is still held.
    if (window == theMainWindow) releaseGLContext();
    std::erase(coverWindows, window);
    HWND handle = window->handle;
    if (window == theMainWindow) {
        if (deviceContext) ReleaseDC(handle, deviceContext);
        deviceContext = nullptr;
        theMainWindow = nullptr;
    }
    // The handle was saved above because the Window is freed before DestroyWindow.
    delete window;
    DestroyWindow(handle);
}

Window* mainWindow()
{
    return theMainWindow;
}

bool hasGLContext()
{
    return glContext != nullptr;
}

void releaseGLContext()
{
    if (!glContext) return;
    setCurrentSwap(nullptr, nullptr);
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(glContext);
    glContext = nullptr;
}

ClientSize clientSize(const Window* window)
{
    ClientSize size;
    RECT r{};
    // A null window or a failed query leaves the default ClientSize.
    if (window && GetClientRect(window->handle, &r)) {
        size.width = r.right - r.left;
        size.height = r.bottom - r.top;
    }
    return size;
}

} // namespace qm::platform
