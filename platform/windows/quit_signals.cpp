#include "platform/quit_signals.h"
#include "platform/windows/win32.h"
#include <atomic>
#include <csignal>
#include <cstdlib>

namespace qm::platform {
namespace {

std::atomic<bool> quitSignalled{false};
std::atomic<unsigned> deadlineMs{0};
HANDLE deadlineTimer = nullptr;

VOID CALLBACK onDeadline(PVOID, BOOLEAN)
{
    std::_Exit(0);
}

// Only the first signal starts the clock; later ones must not push the deadline back.
void armDeadline()
{
    const unsigned ms = deadlineMs.load();
    if (ms == 0 || deadlineTimer) return;
    CreateTimerQueueTimer(&deadlineTimer, nullptr, onDeadline, nullptr, ms, 0, WT_EXECUTEONLYONCE);
}

void onQuitSignal(int sig)
{
    std::signal(sig, onQuitSignal);
    armDeadline();
    quitSignalled = true;
}

} // namespace

// Ctrl+C, Ctrl+Break and termination requests of the C runtime.
void installQuitSignalHandlers()
{
    for (int sig : {SIGTERM, SIGINT, SIGBREAK}) std::signal(sig, onQuitSignal);
}

bool takeQuitSignal()
{
    return quitSignalled.exchange(false);
}

bool quitSignalPending()
{
    return quitSignalled.load();
}

void setQuitDeadline(unsigned milliseconds)
{
    deadlineMs = milliseconds > 60000 ? 60000 : milliseconds;
    if (deadlineTimer) {
        DeleteTimerQueueTimer(nullptr, deadlineTimer, nullptr);
        deadlineTimer = nullptr;
    }
}

} // namespace qm::platform
