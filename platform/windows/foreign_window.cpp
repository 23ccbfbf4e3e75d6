#include "platform/foreign_window.h"

namespace qm::platform {

// Drawing into another program's window is the X screensaver managers' way of running a hack;
// on Windows the saver always has windows of its own.
bool openForeignWindow(const ForeignTarget&, std::string& error)
{
    error = "drawing into another program's window is not available on Windows";
    return false;
}

void paintForeignPicture(const uint8_t*, int, int, float, float, float, float) {}

bool createForeignContext(std::string& error)
{
    error = "no foreign window is open";
    return false;
}

bool followForeignWindow(ClientSize&)
{
    return false;
}

void detachForeignWindow() {}

bool foreignWindowAttached()
{
    return false;
}

}
