#include "platform/cursor.h"
#include "platform/windows/backend.h"

namespace qm::platform {
namespace {
bool hidden = false;
}

namespace win {
bool cursorHidden()
{
    return hidden;
}
}

// ShowCursor keeps a count; the cursor shows while it is 0 or more.
void showCursor(bool visible)
{
    hidden = !visible;
    if (visible)
        while (ShowCursor(TRUE) < 0) {}
    else
        while (ShowCursor(FALSE) >= 0) {}
    if (!visible) SetCursor(nullptr);
}

void warpCursor(const Window* window, int x, int y)
{
    if (!window || window != mainWindow()) return;
    POINT p{x, y};
    if (ClientToScreen(win::mainHandle(), &p)) SetCursorPos(p.x, p.y);
}

} // namespace qm::platform
