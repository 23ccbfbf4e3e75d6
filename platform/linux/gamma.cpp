/*
 * Saves, restores, sets and reads the gamma ramp of the main SDL window's display as one 768-entry
 * array: 256 red values, then 256 green, then 256 blue. Each call chooses X11 RandR when the
 * window is on X11 with RandR available, and SDL's window ramp otherwise. keepDeviceGammaRamp
 * stores the current ramps in keptRamps, restoreKeptGammaRamp writes them back, and
 * forgetKeptGammaRamp drops them. The set and get calls resample between the 256-entry form and
 * each CRTC's own size.
 */
#include "platform/gamma.h"
#include "platform/linux/crtc_gamma.h"
#include "platform/linux/window_internal.h"
#include <SDL_syswm.h>
#include <algorithm>
#include <vector>

// On X11 the ramp goes to the RandR CRTCs that show the main window's display: the server-wide
// ramp that stays in force for every client, like the device ramp of other systems. Elsewhere
// SDL's own window ramp is used.
namespace qm::platform {
namespace {

constexpr int RAMP_SIZE = 256;

// A ramp as the display holds it: one CRTC's entries at that CRTC's own size (every CRTC ramp is
// a single entry with crtc 0 when the ramp belongs to SDL's window instead).
struct KeptRamp {
    unsigned long crtc = 0;
    CrtcRamp ramp;
};
std::vector<KeptRamp> keptRamps;

// The connection SDL's window uses, its default root, and the bounds of the SDL display that holds
// the window; the bounds select the CRTCs.
struct X11Target {
    Display* display = nullptr;
    ::Window root = 0;
    SDL_Rect bounds{};
};

bool x11TargetFor(SDL_Window* window, X11Target& target)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    int rrEvent = 0, rrError = 0;
    target.display = info.info.x11.display;
    if (!XRRQueryExtension(target.display, &rrEvent, &rrError)) return false;
    target.root = DefaultRootWindow(target.display);
    int displayIndex = SDL_GetWindowDisplayIndex(window);
    // A window not on any display falls back to display 0.
    return SDL_GetDisplayBounds(displayIndex < 0 ? 0 : displayIndex, &target.bounds) == 0;
}

// Every CRTC placed exactly on the display's bounds (mirrored outputs included).
std::vector<RRCrtc> crtcsOf(const X11Target& t)
{
    std::vector<RRCrtc> found;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(t.display, t.root);
    if (!res) return found;
    for (int i = 0; i < res->ncrtc; ++i) {
        XRRCrtcInfo* c = XRRGetCrtcInfo(t.display, res, res->crtcs[i]);
        if (!c) continue;
        // Only CRTCs that are on, with a mode set, and match the bounds exactly; a CRTC showing
        // just part of the display is left out.
        if (c->mode != None && c->x == t.bounds.x && c->y == t.bounds.y &&
            int(c->width) == t.bounds.w && int(c->height) == t.bounds.h)
            found.push_back(res->crtcs[i]);
        XRRFreeCrtcInfo(c);
    }
    XRRFreeScreenResources(res);
    return found;
}

// Entry i of an n-entry channel from the 256-entry channel, by linear interpolation.
unsigned short resampled(const uint16_t* channel, int i, int n)
{
    // A size of 256, or below 2, is read directly, clamped to the last entry.
    if (n == RAMP_SIZE || n < 2) return channel[std::min(i, RAMP_SIZE - 1)];
    // For example, with n = 1024, entry 511 falls at 511*255/1023, about 127.38, so it blends
    // entries 127 and 128 with weight 0.38 and rounds.
    double at = double(i) * (RAMP_SIZE - 1) / (n - 1);
    int k = int(at);
    if (k >= RAMP_SIZE - 1) return channel[RAMP_SIZE - 1];
    double f = at - k;
    return (unsigned short)(channel[k] + (double(channel[k + 1]) - channel[k]) * f + 0.5);
}

bool setCrtcRamp(const X11Target& t, RRCrtc crtc, const uint16_t ramp[768])
{
    int n = XRRGetCrtcGammaSize(t.display, crtc);
    if (n <= 0) return false;
    XRRCrtcGamma* g = XRRAllocGamma(n);
    if (!g) return false;
    for (int i = 0; i < n; ++i) {
        g->red[i] = resampled(ramp, i, n);
        g->green[i] = resampled(ramp + RAMP_SIZE, i, n);
        g->blue[i] = resampled(ramp + 2 * RAMP_SIZE, i, n);
    }
    XRRSetCrtcGamma(t.display, crtc, g);
    XRRFreeGamma(g);
    return true;
}

bool getCrtcRamp(const X11Target& t, RRCrtc crtc, uint16_t ramp[768])
{
    XRRCrtcGamma* g = XRRGetCrtcGamma(t.display, crtc);
    if (!g) return false;
    bool ok = g->size > 0;
    for (int k = 0; ok && k < RAMP_SIZE; ++k) {
        // Reading goes by nearest entry instead. For example, a 1024-entry CRTC fills k = 128 from
        // entry round(128*1023/255) = 514, and a 1-entry ramp fills all 256 from entry 0.
        int i = g->size == 1 ? 0 : int(double(k) * (g->size - 1) / (RAMP_SIZE - 1) + 0.5);
        ramp[k] = g->red[i];
        ramp[RAMP_SIZE + k] = g->green[i];
        ramp[2 * RAMP_SIZE + k] = g->blue[i];
    }
    XRRFreeGamma(g);
    return ok;
}

bool setX11Ramp(const X11Target& t, const uint16_t ramp[768])
{
    std::vector<RRCrtc> crtcs = crtcsOf(t);
    bool ok = !crtcs.empty();
    // Every CRTC is tried even after one fails; ok ends false if any failed or none was found.
    for (RRCrtc c : crtcs) ok = setCrtcRamp(t, c, ramp) && ok;
    // Waits for the server, so the ramps are in force on return.
    XSync(t.display, False);
    return ok;
}

bool keepCrtcRamp(const X11Target& t, RRCrtc crtc)
{
    KeptRamp kept;
    kept.crtc = crtc;
    if (!readCrtcRamp(t.display, crtc, kept.ramp)) return false;
    keptRamps.push_back(std::move(kept));
    return true;
}

} // namespace

bool keepDeviceGammaRamp()
{
    // Old ramps are dropped first, so a failed keep leaves nothing to restore.
    keptRamps.clear();
    SDL_Window* window = mainSdlWindow();
    if (!window) return false;
    X11Target target;
    if (x11TargetFor(window, target)) {
        std::vector<RRCrtc> crtcs = crtcsOf(target);
        bool ok = !crtcs.empty();
        for (RRCrtc c : crtcs) ok = keepCrtcRamp(target, c) && ok;
        // All or none: a partial set would later restore only some outputs.
        if (!ok) keptRamps.clear();
        return ok;
    }
    // The SDL case keeps one entry with crtc 0 and 256 values per channel.
    KeptRamp kept;
    CrtcRamp& r = kept.ramp;
    r.red.resize(RAMP_SIZE);
    r.green.resize(RAMP_SIZE);
    r.blue.resize(RAMP_SIZE);
    if (SDL_GetWindowGammaRamp(window, r.red.data(), r.green.data(), r.blue.data()) != 0)
        return false;
    keptRamps.push_back(std::move(kept));
    return true;
}

bool restoreKeptGammaRamp()
{
    SDL_Window* window = mainSdlWindow();
    if (!window || keptRamps.empty()) return false;
    X11Target target;
    bool ok = true;
    if (x11TargetFor(window, target)) {
        // Each ramp goes back to the CRTC it was read from; every CRTC is attempted even after a
        // failure.
        for (const KeptRamp& kept : keptRamps) ok = writeCrtcRamp(target.display, kept.crtc, kept.ramp) && ok;
        XSync(target.display, False);
    } else {
        // Only the first kept entry applies to SDL's window.
        const CrtcRamp& r = keptRamps.front().ramp;
        ok = SDL_SetWindowGammaRamp(window, r.red.data(), r.green.data(), r.blue.data()) == 0;
    }
    return ok;
}

void forgetKeptGammaRamp()
{
    keptRamps.clear();
}

bool setDeviceGammaRamp(const uint16_t ramp[768])
{
    SDL_Window* window = mainSdlWindow();
    if (!window || !ramp) return false;
    X11Target target;
    if (x11TargetFor(window, target)) return setX11Ramp(target, ramp);
    return SDL_SetWindowGammaRamp(window, ramp, ramp + RAMP_SIZE, ramp + 2 * RAMP_SIZE) == 0;
}

bool getDeviceGammaRamp(uint16_t ramp[768])
{
    SDL_Window* window = mainSdlWindow();
    if (!window || !ramp) return false;
    X11Target target;
    if (x11TargetFor(window, target)) {
        std::vector<RRCrtc> crtcs = crtcsOf(target);
        // With mirrored CRTCs, only the first one is read.
        return !crtcs.empty() && getCrtcRamp(target, crtcs.front(), ramp);
    }
    return SDL_GetWindowGammaRamp(window, ramp, ramp + RAMP_SIZE, ramp + 2 * RAMP_SIZE) == 0;
}

} // namespace qm::platform
