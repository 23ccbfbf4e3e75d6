/*
 * Shows a still RGB picture inside a host X window given by its id. runPreviewWindow opens its own
 * display connection, creates a black child window covering the host, converts the picture into an
 * XImage in the host visual's pixel format, and loops on X events until either window is destroyed
 * or a quit signal arrives. During setup, X errors are caught by a temporary handler that only
 * sets a flag, which is read after each XSync. createPreviewHost and destroyPreviewHost make and
 * remove a plain top-level window on a separate, long-lived connection that can serve as such a
 * host.
 */
#include "platform/preview_window.h"
#include "platform/quit_signals.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cstdlib>
#include <poll.h>
#include <string>

namespace qm::platform {
namespace {

// Text returned by previewError; set only when no display can be opened, and it keeps that value
// across later runs.
std::string lastError;
// Set by recordXError; cleared before a batch of requests and read once XSync has delivered their
// errors.
bool xErrorSeen = false;

// Takes the place of Xlib's default handler, which would end the process; the error is only
// recorded.
int recordXError(Display*, XErrorEvent*)
{
    xErrorSeen = true;
    return 0;
}

// Position of the lowest set bit, e.g. mask 0x00ff00 gives 8; an empty mask gives 0.
int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// One 8-bit sample placed into a channel of a TrueColor visual.
unsigned long channel(uint8_t value, unsigned long mask)
{
    // Scales 0..255 to the channel's range with rounding: for mask 0xf800 (top 31, shift 11) the
    // value 200 gives (200*31+127)/255 = 24, then shifted left by 11.
    unsigned long top = mask >> shiftOf(mask);
    return ((value * top + 127) / 255) << shiftOf(mask);
}

// The picture in the window's own pixel format; null for visuals without colour masks.
XImage* makeImage(Display* display, const XWindowAttributes& host, const Picture& picture)
{
    Visual* v = host.visual;
    if (!picture.rgb || picture.width <= 0 || picture.height <= 0) return nullptr;
    if (v->c_class != TrueColor && v->c_class != DirectColor) return nullptr;
    XImage* image = XCreateImage(display, v, unsigned(host.depth), ZPixmap, 0, nullptr,
                                 unsigned(picture.width), unsigned(picture.height), 32, 0);
    if (!image) return nullptr;
    // The buffer comes from calloc because XDestroyImage frees it; bytes_per_line was computed by
    // XCreateImage with 32-bit padding.
    image->data = static_cast<char*>(std::calloc(size_t(image->bytes_per_line), size_t(picture.height)));
    if (!image->data) {
        XDestroyImage(image);
        return nullptr;
    }
    // Bits outside the colour masks (alpha in a 32-bit visual) are set: the picture is opaque.
    unsigned long depthBits = host.depth >= 32 ? ~0ul : (1ul << host.depth) - 1;
    // e.g. depth 32 with masks 0xff0000, 0xff00, 0xff gives 0xff000000; at depth 24 the masks fill
    // every bit and this is 0.
    unsigned long opaque = depthBits & ~(v->red_mask | v->green_mask | v->blue_mask);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // The picture is packed rows of three bytes per pixel, red first, with no row padding.
            const uint8_t* p = picture.rgb + (size_t(y) * picture.width + x) * 3;
            XPutPixel(image, x, y, opaque | channel(p[0], v->red_mask) | channel(p[1], v->green_mask) |
                                       channel(p[2], v->blue_mask));
        }
    return image;
}

// Everything one preview run owns on its connection; runPreviewWindow frees image and gc and then
// closes the display.
struct Preview {
    Display* display = nullptr;
    Window host = 0;
    Window child = 0;
    XImage* image = nullptr;
    GC gc = nullptr;
};

// The child covers the host's client area; the server clears it to black before each paint.
bool createChild(Preview& p, const Picture& picture)
{
    // The temporary handler turns a bad host id into a false result instead of an exit; the
    // previous handler is put back at the end.
    XErrorHandler previous = XSetErrorHandler(recordXError);
    xErrorSeen = false;
    XWindowAttributes host{};
    bool ok = XGetWindowAttributes(p.display, p.host, &host) != 0;
    // XSync waits for the server's replies, so any error about the host has reached recordXError
    // before xErrorSeen is read.
    XSync(p.display, False);
    if (ok && !xErrorSeen) {
        unsigned long black = BlackPixel(p.display, XScreenNumberOfScreen(host.screen));
        p.child = XCreateSimpleWindow(p.display, p.host, 0, 0, unsigned(std::max(host.width, 1)),
                                      unsigned(std::max(host.height, 1)), 0, black, black);
        XSelectInput(p.display, p.child, ExposureMask | StructureNotifyMask);
        // StructureNotify is added to what this connection already selects on the host, so the
        // host's resizes and destruction reach the loop.
        XSelectInput(p.display, p.host, host.your_event_mask | StructureNotifyMask);
        XStoreName(p.display, p.child, "PreviewWindow");
        XClassHint hint{const_cast<char*>("PreviewWindow"), const_cast<char*>("SSPreview")};
        XSetClassHint(p.display, p.child, &hint);
        // A second sync collects errors from creating the child and setting its properties.
        XSync(p.display, False);
        ok = !xErrorSeen;
        if (ok) {
            // A null image still counts as success: the child then only shows its black
            // background.
            p.image = makeImage(p.display, host, picture);
            p.gc = XCreateGC(p.display, p.child, 0, nullptr);
        }
    }
    XSetErrorHandler(previous);
    return ok && !xErrorSeen;
}

void paint(Preview& p)
{
    // Draws the picture at the top-left corner at its own size; any larger child area stays black.
    if (p.image)
        XPutImage(p.display, p.child, p.gc, p.image, 0, 0, 0, 0, unsigned(p.image->width),
                  unsigned(p.image->height));
}

// True when the preview should end.
bool handle(Preview& p, const XEvent& event)
{
    switch (event.type) {
    case Expose:
        // Paints once per burst of expose events, on the last one, whose count is 0.
        if (event.xexpose.window == p.child && event.xexpose.count == 0) paint(p);
        return false;
    case DestroyNotify:
        return event.xdestroywindow.window == p.child || event.xdestroywindow.window == p.host;
    case ConfigureNotify:
        // The child follows the host's size, as a preview that fills its host should.
        if (event.xconfigure.window == p.host)
            XResizeWindow(p.display, p.child, unsigned(std::max(event.xconfigure.width, 1)),
                          unsigned(std::max(event.xconfigure.height, 1)));
        return false;
    default: return false;
    }
}

void loop(Preview& p)
{
    installQuitSignalHandlers();
    // Left installed for the rest of the run: a request on a host that has vanished would
    // otherwise end the process in Xlib's default handler.
    XSetErrorHandler(recordXError);   // the host may vanish between two requests
    for (;;) {
        // Every queued event is drained before sleeping, because poll only sees data that is still
        // unread on the socket.
        while (XPending(p.display)) {
            XEvent event;
            XNextEvent(p.display, &event);
            if (handle(p, event)) return;
        }
        // The quit flag is checked at least every 200 ms, the poll timeout.
        if (takeQuitSignal()) return;
        pollfd fd{ConnectionNumber(p.display), POLLIN, 0};
        poll(&fd, 1, 200);
    }
}

} // namespace

int runPreviewWindow(uint32_t hostWindow, const Picture& picture)
{
    Preview p;
    p.display = XOpenDisplay(nullptr);
    if (!p.display) {
        lastError = "no X display could be opened";
        return PREVIEW_NO_DISPLAY;
    }
    p.host = Window(hostWindow);
    int result = 0;
    // A host id of 0 gives result 0 without creating anything; result is 1 only after the event
    // loop has run.
    if (hostWindow != 0 && createChild(p, picture)) {
        XMapWindow(p.display, p.child);
        XFlush(p.display);
        loop(p);
        result = 1;
    }
    // The child is not destroyed here; closing the display removes the windows this connection
    // created.
    if (p.image) XDestroyImage(p.image);
    if (p.gc) XFreeGC(p.display, p.gc);
    XCloseDisplay(p.display);
    return result;
}

const char* previewError()
{
    return lastError.c_str();
}

namespace {
Display* hostDisplay = nullptr;
}

uint32_t createPreviewHost(int width, int height)
{
    // The connection is opened once and kept open, so host windows outlive each call.
    if (!hostDisplay) hostDisplay = XOpenDisplay(nullptr);
    if (!hostDisplay || width <= 0 || height <= 0) return 0;
    int screen = DefaultScreen(hostDisplay);
    Window window = XCreateSimpleWindow(hostDisplay, RootWindow(hostDisplay, screen), 0, 0, unsigned(width),
                                        unsigned(height), 0, BlackPixel(hostDisplay, screen),
                                        WhitePixel(hostDisplay, screen));
    XStoreName(hostDisplay, window, "Preview host");
    XMapWindow(hostDisplay, window);
    // The sync makes sure the window exists on the server before its id is handed to another
    // connection.
    XSync(hostDisplay, False);
    return uint32_t(window);
}

void destroyPreviewHost(uint32_t window)
{
    // Does nothing when no host was ever created or the id is 0.
    if (!hostDisplay || !window) return;
    XDestroyWindow(hostDisplay, Window(window));
    XSync(hostDisplay, False);
}

}
