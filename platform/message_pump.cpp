// The posted quit, the same on every system: a flag the backends' message pumps take.
#include "platform/message_pump.h"
#include "platform/quit_signals.h"

namespace qm::platform {
namespace {
bool quitPosted = false;
}

void postQuitMessage()
{
    quitPosted = true;
}

void clearPostedQuit()
{
    quitPosted = false;
}

bool quitPending()
{
    return quitPosted || quitSignalPending();
}

bool takePendingQuit()
{
    if (quitPosted) {
        quitPosted = false;
        return true;
    }
    return takeQuitSignal();
}

} // namespace qm::platform
