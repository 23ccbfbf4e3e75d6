#include "platform/gl_surface.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qm::platform {
namespace {
SwapFunction currentSwap = nullptr;
void* currentSurface = nullptr;
}

void setCurrentSwap(SwapFunction swap, void* surface)
{
    currentSwap = swap;
    currentSurface = surface;
}

namespace {
// With QM_SWAP_LOG naming a file, every presented picture appends the wall-clock time of its swap
// in microseconds since the epoch, one a line (benchmarks of the whole program).
FILE* swapLog()
{
    static FILE* log = [] {
        const char* path = std::getenv("QM_SWAP_LOG");
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    return log;
}
}

void swapCurrentBuffers()
{
    if (!currentSwap) return;
    currentSwap(currentSurface);
    if (FILE* log = swapLog()) {
        using namespace std::chrono;
        const long long now = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
        std::fprintf(log, "%lld\n", now);
        std::fflush(log);
    }
}

bool extensionListHas(const char* list, const char* name)
{
    if (!list) return false;
    size_t len = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + len, name)) {
        bool starts = at == list || at[-1] == ' ';
        bool ends = at[len] == '\0' || at[len] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

} // namespace qm::platform
