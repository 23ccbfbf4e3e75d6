/*
 * Returns the raw performance-counter ticks and their frequency; elapsed seconds are the tick
 * difference divided by the frequency. For example, 30000000 ticks at 10000000 Hz is 3 s.
 */
#include "platform/performance_counter.h"
#include "platform/windows/win32.h"

namespace qm::platform {

int64_t performanceCounter()
{
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

int64_t performanceFrequency()
{
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

} // namespace qm::platform
