// An offscreen GL context on Windows: a context on a small hidden window, drawing into a
// framebuffer object of the requested size (the window's own buffer is never used).
#include "platform/offscreen_context.h"
#include "platform/framebuffer_object.h"
#include "platform/gl_proc.h"
#include "platform/gl_surface.h"
#include "platform/windows/win32.h"
#include <GL/gl.h>
#include <GL/glext.h>

namespace qm::platform {
namespace {

// Registered once per process; registerClass also accepts an existing registration.
constexpr const char* OFFSCREEN_CLASS = "QuillmarkOffscreen";

HWND asWindow(void* p) { return static_cast<HWND>(p); }
HDC asDeviceContext(void* p) { return static_cast<HDC>(p); }
HGLRC asContext(void* p) { return static_cast<HGLRC>(p); }

// Handed to setCurrentSwap with this as self, so swaps reach the current context's object.
void swapSurface(void* self)
{
    static_cast<OffscreenContext*>(self)->swapBuffers();
}

bool registerClass()
{
    WNDCLASSA c{};
    // CS_OWNDC gives the window a device context of its own, so surface_ keeps its pixel format
    // until destroy releases it.
    c.style = CS_OWNDC;
    c.lpfnWndProc = DefWindowProcA;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = OFFSCREEN_CLASS;
    return RegisterClassA(&c) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

// There is no pbuffer path here: the framebuffer object always holds the picture.
void OffscreenContext::forceFramebufferPath(bool) {}

OffscreenContext::~OffscreenContext()
{
    destroy();
}

bool OffscreenContext::create(int width, int height)
{
    // Any earlier window and context are torn down first, so create can be called again on the
    // same object.
    destroy();
    if (width <= 0 || height <= 0 || !registerClass()) return false;
    // A 16x16 popup that is never shown; the framebuffer object, not the window, has the requested
    // size.
    HWND window = CreateWindowExA(0, OFFSCREEN_CLASS, "", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (!window) return false;
    // Members are set as each piece is made, so the destroy on the failure path releases exactly
    // what exists.
    display_ = window;
    width_ = width;
    height_ = height;
    HDC dc = GetDC(window);
    surface_ = dc;
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    const int format = dc ? ChoosePixelFormat(dc, &pfd) : 0;
    // Each step runs only if the previous one succeeded; any failure leaves context null.
    HGLRC context = format && SetPixelFormat(dc, format, &pfd) ? wglCreateContext(dc) : nullptr;
    context_ = context;
    // The framebuffer object is created while the new context is current, because its GL calls act
    // on the current context.
    if (context && wglMakeCurrent(dc, context) && createFramebuffer()) {
        setCurrentSwap(swapSurface, this);
        return true;
    }
    destroy();
    return false;
}

bool OffscreenContext::createFramebuffer()
{
    return createFramebufferObject(getGLProcAddress, width_, height_, framebuffer_, renderbuffers_);
}

void OffscreenContext::destroyFramebuffer()
{
    deleteFramebufferObject(getGLProcAddress, framebuffer_, renderbuffers_);
}

void OffscreenContext::makeCurrent()
{
    if (!context_) return;
    // Rebinds the context and its swap hook, e.g. after another context was made current.
    wglMakeCurrent(asDeviceContext(surface_), asContext(context_));
    setCurrentSwap(swapSurface, this);
}

// The framebuffer object has no front buffer: the picture stays where glReadPixels reads it.
void OffscreenContext::swapBuffers()
{
    if (context_) glFlush();
}

void OffscreenContext::destroy()
{
    if (!display_) return;
    if (context_) {
        // The framebuffer object can only be deleted through its own context; if another context
        // is current, its names are dropped and go with the context.
        const bool current = wglGetCurrentContext() == asContext(context_);
        if (current) destroyFramebuffer();
        framebuffer_ = 0;
        renderbuffers_[0] = renderbuffers_[1] = 0;
        if (current) {
            wglMakeCurrent(nullptr, nullptr);
            setCurrentSwap(nullptr, nullptr);
        }
        wglDeleteContext(asContext(context_));
    }
    if (surface_) ReleaseDC(asWindow(display_), asDeviceContext(surface_));
    DestroyWindow(asWindow(display_));
    // Cleared, so a second destroy, including the destructor's, returns at the display_ check.
    display_ = surface_ = context_ = nullptr;
    width_ = height_ = 0;
}

} // namespace qm::platform
