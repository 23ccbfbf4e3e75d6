#include "platform/gamma.h"
#include "platform/windows/backend.h"

namespace qm::platform {
namespace {

bool kept = false;
WORD keptRamp[3][256];

// The main window's device context while it exists, else the screen's.
template <typename F>
bool withDeviceContext(F f)
{
    if (HDC dc = win::mainDeviceContext()) return f(dc);
    HDC screen = GetDC(nullptr);
    if (!screen) return false;
    const bool ok = f(screen);
    ReleaseDC(nullptr, screen);
    return ok;
}

} // namespace

bool setDeviceGammaRamp(const uint16_t ramp[768])
{
    WORD copy[3][256];
    for (int i = 0; i < 768; ++i) copy[i / 256][i % 256] = ramp[i];
    return withDeviceContext([&](HDC dc) { return SetDeviceGammaRamp(dc, copy) != FALSE; });
}

bool getDeviceGammaRamp(uint16_t ramp[768])
{
    WORD copy[3][256];
    if (!withDeviceContext([&](HDC dc) { return GetDeviceGammaRamp(dc, copy) != FALSE; })) return false;
    for (int i = 0; i < 768; ++i) ramp[i] = copy[i / 256][i % 256];
    return true;
}

// The system's ramp has 256 entries a colour, so what is kept is exactly what it shows.
bool keepDeviceGammaRamp()
{
    HDC dc = win::mainDeviceContext();
    kept = dc && GetDeviceGammaRamp(dc, keptRamp);
    return kept;
}

bool restoreKeptGammaRamp()
{
    if (!kept) return false;
    return withDeviceContext([](HDC dc) { return SetDeviceGammaRamp(dc, keptRamp) != FALSE; });
}

void forgetKeptGammaRamp()
{
    kept = false;
}

} // namespace qm::platform
