/*
 * Attaches the saver's drawing to a window owned by another program, or to the desktop's root,
 * through a private X connection and EGL, with all state kept in the single file-wide Attachment.
 * openForeignWindow comes first: it finds and checks the target. After it, paintForeignPicture can
 * blit a still picture with plain Xlib, while createForeignContext builds the EGL display, config,
 * context and surface and installs swapForeign as the buffer swap. followForeignWindow tracks the
 * target's size on each call. Every failure path and detachForeignWindow tear everything down and
 * reset the Attachment to its defaults.
 */
#include "platform/foreign_window.h"
#include "platform/gl_surface.h"
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qm::platform {
namespace {

// Everything one attachment holds; detachForeignWindow frees whichever members are set and then
// assigns a fresh value, so a default member means nothing of that kind is held.
struct Attachment {
    Display* display = nullptr;
    ::Window target = 0;
    ::Window child = 0;          // made only when the target's visual offers no GL config
    Colormap colormap = 0;
    EGLDisplay egl = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    // The target's size as last seen; followForeignWindow compares against it to decide whether
    // the child must be resized.
    int width = 0;
    int height = 0;
};

// One attachment per process: opening a new one detaches the old one first.
Attachment att;
// Written by recordXError, then read and cleared by requestFailed; 0 means no error arrived since
// the last check.
int lastXError = 0;

// The manager may destroy its window at any moment: an X error must never end the process.
int recordXError(Display*, XErrorEvent* event)
{
    // Returning 0 lets Xlib carry on; only the error code is kept, for requestFailed to report.
    lastXError = event->error_code;
    return 0;
}

bool requestFailed(Display* display)
{
    // XSync waits until the server has answered every request sent so far, so any error they
    // caused has reached recordXError before the check.
    XSync(display, False);
    const bool failed = lastXError != 0;
    lastXError = 0;
    return failed;
}

// A desktop that draws its own background names a virtual root; hacks draw there, as XScreenSaver's
// own do.
::Window virtualRoot(Display* display)
{
    const ::Window root = DefaultRootWindow(display);
    const Atom vroot = XInternAtom(display, "__SWM_VROOT", False);
    ::Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // If the tree cannot be read, the real root is used.
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return root;
    ::Window found = root;
    // Stops at the first child whose __SWM_VROOT property holds exactly one 32-bit window id; if
    // no child has one, the real root stays.
    for (unsigned i = 0; i < count && found == root; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], vroot, 0, 1, False, XA_WINDOW, &type, &format,
                               &items, &after, &data) == Success &&
            type == XA_WINDOW && format == 32 && items == 1 && data)
            found = ::Window(*reinterpret_cast<unsigned long*>(data));
        // Freed whether or not the property matched.
        if (data) XFree(data);
    }
    if (children) XFree(children);
    return found;
}

EGLDisplay openEglDisplay(Display* display)
{
    // Client extensions are queried without a display; the platform entry point is preferred
    // because it names X11 explicitly, with eglGetDisplay as the fallback.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    EGLDisplay egl = EGL_NO_DISPLAY;
    if (extensionListHas(clientExtensions, "EGL_EXT_platform_x11")) {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) egl = getPlatformDisplay(EGL_PLATFORM_X11_EXT, display, nullptr);
    }
    if (egl == EGL_NO_DISPLAY) egl = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(display));
    // A display that fails to initialise is reported as EGL_NO_DISPLAY, the single failure value
    // the caller tests.
    if (egl == EGL_NO_DISPLAY || !eglInitialize(egl, nullptr, nullptr)) return EGL_NO_DISPLAY;
    return egl;
}

EGLint configValue(EGLDisplay egl, EGLConfig config, EGLint name)
{
    EGLint value = 0;
    // If the query fails, value stays 0, which the callers read as a missing attribute or as no
    // native visual.
    eglGetConfigAttrib(egl, config, name, &value);
    return value;
}

// The saver's pixel format as closely as the visual allows: 24-bit depth and 8-bit stencil first,
// then destination alpha. visual 0 takes any visual.
bool chooseConfig(EGLDisplay egl, VisualID visual, EGLConfig& chosen)
{
    // These are only the minimum needs: window surfaces, desktop OpenGL, 8-bit RGB and at least
    // 16-bit depth. The finer choice is made by the score below.
    const EGLint wanted[] = {
        EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 16,
        EGL_NONE,
    };
    // At most 256 matching configs are examined; count reports how many were filled in.
    EGLConfig configs[256];
    EGLint count = 0;
    if (!eglChooseConfig(egl, wanted, configs, 256, &count)) return false;
    int bestScore = -1;
    for (EGLint i = 0; i < count; ++i) {
        // With a visual given, only configs on that exact visual count. With visual 0, any config
        // that has a native visual counts, so that a child window can be made with it.
        if (visual && VisualID(configValue(egl, configs[i], EGL_NATIVE_VISUAL_ID)) != visual) continue;
        if (!visual && configValue(egl, configs[i], EGL_NATIVE_VISUAL_ID) == 0) continue;
        // Depth of 24 or more weighs 4, stencil of 8 or more weighs 2, alpha of 8 or more weighs
        // 1, so depth outranks stencil and alpha together. For example, depth 24 with alpha 8 and
        // no stencil scores 5, while depth 16 with stencil 8 and alpha 8 scores 3.
        const int score = (configValue(egl, configs[i], EGL_DEPTH_SIZE) >= 24 ? 4 : 0) +
                          (configValue(egl, configs[i], EGL_STENCIL_SIZE) >= 8 ? 2 : 0) +
                          (configValue(egl, configs[i], EGL_ALPHA_SIZE) >= 8 ? 1 : 0);
        // A strictly greater score is required, so the first config among equal scores is kept.
        if (score > bestScore) {
            bestScore = score;
            chosen = configs[i];
        }
    }
    // bestScore stays at -1 only when no config passed the visual filter.
    return bestScore >= 0;
}

// A child window with the config's visual, filling the target and selecting no input, so that
// the manager still gets every key and pointer event on its own window.
::Window createChild(EGLConfig config, const XWindowAttributes& parent)
{
    XVisualInfo pattern{};
    // The X visual behind the config, so that the child's colormap and depth match what EGL will
    // render into.
    pattern.visualid = VisualID(configValue(att.egl, config, EGL_NATIVE_VISUAL_ID));
    int found = 0;
    XVisualInfo* info = XGetVisualInfo(att.display, VisualIDMask, &pattern, &found);
    if (!info) return 0;
    // A window whose visual differs from its parent's needs its own colormap; it is stored in att
    // so that detaching frees it.
    att.colormap = XCreateColormap(att.display, att.target, info->visual, AllocNone);
    XSetWindowAttributes attributes{};
    attributes.colormap = att.colormap;
    attributes.background_pixel = BlackPixel(att.display, DefaultScreen(att.display));
    attributes.border_pixel = 0;
    // override_redirect keeps a window manager from reparenting or decorating the child.
    attributes.override_redirect = True;
    ::Window child = XCreateWindow(att.display, att.target, 0, 0, unsigned(parent.width),
                                   unsigned(parent.height), 0, info->depth, InputOutput, info->visual,
                                   CWColormap | CWBackPixel | CWBorderPixel | CWOverrideRedirect,
                                   &attributes);
    XFree(info);
    // Errors from the colormap or window creation surface here, and the child is then reported as
    // not made.
    if (requestFailed(att.display)) return 0;
    // Mapped only after the check; it sits at the origin with the parent's size.
    XMapWindow(att.display, child);
    return child;
}

EGLContext createContext(EGLConfig config)
{
    // A compatibility profile is asked for first; if the driver refuses it, the default attributes
    // are tried.
    const EGLint compatibility[] = {
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE,
    };
    EGLContext context = eglCreateContext(att.egl, config, EGL_NO_CONTEXT, compatibility);
    if (context == EGL_NO_CONTEXT) context = eglCreateContext(att.egl, config, EGL_NO_CONTEXT, nullptr);
    return context;
}

void swapForeign(void*)
{
    // Works from att alone, which is why createForeignContext registers it with a null pointer.
    eglSwapBuffers(att.egl, att.surface);
}

// Every error path runs through here, so a half-made attachment is torn down before false is
// returned.
bool fail(std::string& error, const std::string& why)
{
    error = why;
    detachForeignWindow();
    return false;
}

std::string hexId(uint64_t id)
{
    // 32 bytes hold "0x", the 16 hex digits of any 64-bit id, and the terminator.
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(id));
    return text;
}

// The surface on the target itself, or on a child when the target's visual has no GL config.
bool makeSurface(const XWindowAttributes& attributes, std::string& error)
{
    // A config on the target's own visual is tried first. Only when none matches is any config
    // taken, with a child window made on that config's visual.
    EGLConfig config = nullptr;
    ::Window drawable = att.target;
    if (!chooseConfig(att.egl, XVisualIDFromVisual(attributes.visual), config)) {
        if (!chooseConfig(att.egl, 0, config)) return fail(error, "no OpenGL configuration for the window");
        att.child = createChild(config, attributes);
        if (!att.child) return fail(error, "cannot make a GL window inside " + hexId(att.target));
        drawable = att.child;
    }
    // Context, surface, then making them current; each step needs the one before, and any failure
    // detaches.
    att.context = createContext(config);
    if (att.context == EGL_NO_CONTEXT) return fail(error, "cannot create an OpenGL context");
    att.surface = eglCreateWindowSurface(att.egl, config, EGLNativeWindowType(drawable), nullptr);
    if (att.surface == EGL_NO_SURFACE) return fail(error, "cannot draw into window " + hexId(att.target));
    if (!eglMakeCurrent(att.egl, att.surface, att.surface, att.context))
        return fail(error, "cannot make the OpenGL context current");
    return true;
}

// A colour component at its place in a TrueColor pixel.
unsigned long placeComponent(unsigned long mask, uint8_t value)
{
    // shift counts the mask's trailing zero bits, and the value is scaled to the mask's width. For
    // example, mask 0xff00 gives shift 8 and mask 0xff, so 200 becomes 200 << 8; a 5-bit mask 0x1f
    // maps 255 to 31. A zero mask yields 0.
    unsigned shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return ((unsigned long)value * mask / 255) << shift;
}

// The mean colour of the picture's pixels in columns [x0, x1) and rows [y0, y1) counted from the
// top (the picture's rows run bottom first): a shrunk picture keeps its thin strokes, as the
// mipmapped texture of the loading screen does.
void averageBlock(const uint8_t* rgb, int width, int height, int x0, int x1, int y0, int y1, uint8_t out[3])
{
    unsigned long sum[3] = {0, 0, 0};
    for (int y = y0; y < y1; ++y) {
        // Row y counted from the top is row height-1-y in the buffer.
        const uint8_t* row = rgb + size_t(height - 1 - y) * size_t(width) * 3;
        for (int x = x0; x < x1; ++x)
            for (int k = 0; k < 3; ++k) sum[k] += row[size_t(x) * 3 + size_t(k)];
    }
    // The caller always passes at least one column and one row, so count is never zero.
    const unsigned long count = (unsigned long)(x1 - x0) * (unsigned long)(y1 - y0);
    for (int k = 0; k < 3; ++k) out[k] = uint8_t(sum[k] / count);
}

// The picture stretched to its part of the window, in the window's pixel format;
// null when that part is empty.
XImage* pictureImage(const XWindowAttributes& window, const uint8_t* rgb, int width, int height, float left,
                     float top, float right, float bottom)
{
    // The fractions give the target rectangle within the window; for example, left 0.25 on an
    // 800-pixel-wide window starts at x0 = 200.
    const int x0 = int(left * float(window.width)), y0 = int(top * float(window.height));
    const int w = int(right * float(window.width)) - x0, h = int(bottom * float(window.height)) - y0;
    if (w <= 0 || h <= 0) return nullptr;
    XImage* image = XCreateImage(att.display, window.visual, unsigned(window.depth), ZPixmap, 0, nullptr,
                                 unsigned(w), unsigned(h), 32, 0);
    if (!image) return nullptr;
    // XCreateImage was given no data, so the rows are allocated here, zero-filled; XDestroyImage
    // frees them together with the image.
    image->data = static_cast<char*>(std::calloc(size_t(image->bytes_per_line), size_t(h)));
    if (!image->data) {
        XDestroyImage(image);
        return nullptr;
    }
    const Visual* v = window.visual;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t c[3];
            // Each target pixel averages the source block that maps onto it. For example, a
            // 100-wide source onto w 40 gives pixel 3 columns 7 to 9. The max keeps at least one
            // column when enlarging: onto w 200, pixel 3 covers column 1 alone.
            averageBlock(rgb, width, height, x * width / w, std::max(x * width / w + 1, (x + 1) * width / w),
                         y * height / h, std::max(y * height / h + 1, (y + 1) * height / h), c);
            XPutPixel(image, x, y,
                      placeComponent(v->red_mask, c[0]) | placeComponent(v->green_mask, c[1]) |
                          placeComponent(v->blue_mask, c[2]));
        }
    }
    return image;
}

} // namespace

bool openForeignWindow(const ForeignTarget& target, std::string& error)
{
    // Any earlier attachment is torn down first.
    if (att.display) detachForeignWindow();
    att.display = XOpenDisplay(nullptr);
    if (!att.display) {
        error = "cannot open the display (is DISPLAY set?)";
        return false;
    }
    // Installed before the first request on the target, so a missing id reports an error instead
    // of ending the process.
    XSetErrorHandler(recordXError);
    // With root set, the desktop's virtual root is used; otherwise the given id is used.
    att.target = target.root ? virtualRoot(att.display) : ::Window(target.windowId);
    XWindowAttributes attributes{};
    const bool found = att.target && XGetWindowAttributes(att.display, att.target, &attributes);
    // An InputOnly window cannot be drawn into, so only InputOutput targets are accepted.
    if (requestFailed(att.display) || !found || attributes.c_class != InputOutput)
        return fail(error, "no window " + hexId(target.windowId) + " on this display");
    att.width = attributes.width;
    att.height = attributes.height;
    return true;
}

void paintForeignPicture(const uint8_t* rgb, int width, int height, float left, float top, float right,
                         float bottom)
{
    // Does nothing before openForeignWindow or for an empty picture.
    if (!att.display || !rgb || width <= 0 || height <= 0) return;
    XWindowAttributes attributes{};
    const bool known = XGetWindowAttributes(att.display, att.target, &attributes);
    if (requestFailed(att.display) || !known) return;
    // Only TrueColor visuals of depth 24 or more are drawn, because pixels are built from the
    // visual's channel masks.
    if (attributes.visual->c_class != TrueColor || attributes.depth < 24) return;
    GC gc = XCreateGC(att.display, att.target, 0, nullptr);
    XSetForeground(att.display, gc, 0);
    // The whole window is filled with pixel value 0 first, so everything outside the picture's
    // rectangle gets that value.
    XFillRectangle(att.display, att.target, gc, 0, 0, unsigned(attributes.width), unsigned(attributes.height));
    if (XImage* image = pictureImage(attributes, rgb, width, height, left, top, right, bottom)) {
        XPutImage(att.display, att.target, gc, image, 0, 0, int(left * float(attributes.width)),
                  int(top * float(attributes.height)), image->width, image->height);
        XDestroyImage(image);
    }
    XFreeGC(att.display, gc);
    // A flush, not a sync: the drawing is sent but not waited for.
    XFlush(att.display);
}

bool createForeignContext(std::string& error)
{
    if (!att.display) {
        error = "no window is open";
        return false;
    }
    XWindowAttributes attributes{};
    const bool known = XGetWindowAttributes(att.display, att.target, &attributes);
    // The target is checked again, because it may have been destroyed since openForeignWindow.
    if (requestFailed(att.display) || !known) return fail(error, "window " + hexId(att.target) + " went away");
    att.egl = openEglDisplay(att.display);
    if (att.egl == EGL_NO_DISPLAY) return fail(error, "no EGL on this display");
    // Desktop OpenGL is bound before contexts are made, matching EGL_OPENGL_BIT in the config
    // request.
    eglBindAPI(EGL_OPENGL_API);
    if (!makeSurface(attributes, error)) return false;
    // From here on, buffer swaps reach swapForeign until detachForeignWindow clears them.
    setCurrentSwap(swapForeign, nullptr);
    return true;
}

bool followForeignWindow(ClientSize& size)
{
    if (!att.display) return false;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    const bool known = XGetGeometry(att.display, att.target, &root, &x, &y, &width, &height, &border, &depth);
    if (requestFailed(att.display) || !known) return false;
    // Only the child is resized here, and only when the size changed since the last call.
    if (att.child && (int(width) != att.width || int(height) != att.height)) {
        XResizeWindow(att.display, att.child, width, height);
        XFlush(att.display);
    }
    att.width = int(width);
    att.height = int(height);
    size = {att.width, att.height};
    return true;
}

void detachForeignWindow()
{
    // EGL is released before X: the swap hook is cleared and the context unbound, then the surface
    // and context are destroyed, and the display is terminated last.
    if (att.egl != EGL_NO_DISPLAY) {
        setCurrentSwap(nullptr, nullptr);
        eglMakeCurrent(att.egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (att.surface != EGL_NO_SURFACE) eglDestroySurface(att.egl, att.surface);
        if (att.context != EGL_NO_CONTEXT) eglDestroyContext(att.egl, att.context);
        eglTerminate(att.egl);
    }
    if (att.display) {
        // The child and colormap were made on this connection, so they are freed before it closes.
        if (att.child) XDestroyWindow(att.display, att.child);
        if (att.colormap) XFreeColormap(att.display, att.colormap);
        XSync(att.display, False);
        XCloseDisplay(att.display);
    }
    // Resets every member, so a later open starts from nothing.
    att = Attachment{};
}

bool foreignWindowAttached()
{
    return att.display != nullptr;
}

} // namespace qm::platform
