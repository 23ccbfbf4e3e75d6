/*
 * Reports a message in one of four ways, chosen by module flags. A hook, when set, takes every
 * message. Otherwise a pending quit suppresses the message, the stderr flag prints it, or else the
 * system's box shows it. After a box is dismissed, a quit can be posted.
 */
#include "platform/message_box.h"
#include "platform/message_pump.h"
#include "platform/windows/backend.h"
#include <cstdio>

namespace qm::platform {
namespace {
bool toStderr = false;
bool dismissQuits = false;
MessageBoxHook hook = nullptr;
}

// The system's own box, above everything; the thread's queue stays ours while it shows.
void messageBox(const char* text, const char* caption)
{
    // The hook runs before the quit check, so it still receives messages while a quit is pending.
    if (hook) {
        hook(text, caption);
        return;
    }
    if (quitPending()) return;
    if (toStderr) {
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
        return;
    }
    MessageBoxA(nullptr, text ? text : "", caption ? caption : "", MB_OK | MB_TOPMOST | MB_SETFOREGROUND | MB_TASKMODAL);
    // Runs only after the blocking box returns.
    if (dismissQuits) postQuitMessage();
}

void setMessageBoxToStderr(bool on)
{
    toStderr = on;
}

void setMessageBoxDismissQuits(bool on)
{
    dismissQuits = on;
}

void setMessageBoxHook(MessageBoxHook h)
{
    hook = h;
}

} // namespace qm::platform
