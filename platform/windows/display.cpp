/*
 * Finds the adapters that show part of the desktop and reports their names, bounds, current modes
 * and available modes. It also records a requested fullscreen mode, which win::applyRequestedMode
 * applies and restoreDisplayMode undoes. The three flags below are shared state and set the call
 * order. requestFullscreenMode must come before applyRequestedMode does anything.
 * restoreDisplayMode clears the request each time, but reverts the screen only if a change
 * actually succeeded.
 */
#include "platform/display.h"
#include "platform/windows/backend.h"
#include <cstdio>
#include <string>
#include <vector>

namespace qm::platform {
namespace {

// Set by requestFullscreenMode and cleared by restoreDisplayMode; while it is false,
// applyRequestedMode returns false without touching the screen.
bool fullscreenRequested = false;
// True only after ChangeDisplaySettingsA succeeded, so restoreDisplayMode reverts at most once for
// each change.
bool modeChanged = false;
DisplayMode requestedMode;

struct Adapter {
    std::string deviceName;   // "\\.\DISPLAY1"
    std::string description;
    bool primary = false;
};

// The adapters that show part of the desktop, primary first, mirroring drivers left out.
std::vector<Adapter> desktopAdapters()
{
    std::vector<Adapter> adapters;
    // Indices are walked until the system reports no device; skipped devices still advance i, so
    // the system's indices have gaps in the result.
    for (DWORD i = 0;; ++i) {
        DISPLAY_DEVICEA device{};
        device.cb = sizeof device;
        if (!EnumDisplayDevicesA(nullptr, i, &device, 0)) break;
        if (device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER) continue;
        if (!(device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP)) continue;
        Adapter a{device.DeviceName, device.DeviceString, (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0};
        if (a.primary)
            adapters.insert(adapters.begin(), a);
        else
            adapters.push_back(a);
    }
    return adapters;
}

bool currentMode(const std::string& device, DEVMODEA& mode)
{
    mode = DEVMODEA{};
    mode.dmSize = sizeof mode;
    return EnumDisplaySettingsA(device.c_str(), ENUM_CURRENT_SETTINGS, &mode);
}

DisplayMode fromDevMode(const DEVMODEA& m)
{
    return {uint32_t(m.dmPelsWidth), uint32_t(m.dmPelsHeight), uint32_t(m.dmBitsPerPel)};
}

bool sameRect(const Rect& a, const Rect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

int listDisplays(DisplayInfo* out, int max)
{
    if (!out || max <= 0) return 0;
    int filled = 0;
    for (const Adapter& a : desktopAdapters()) {
        if (filled == max) break;
        DEVMODEA mode;
        // An adapter whose current mode cannot be read is skipped without using a slot, so
        // info.index is the position in out.
        if (!currentMode(a.deviceName, mode)) continue;
        DisplayInfo info;
        info.index = filled;
        std::snprintf(info.name, sizeof info.name, "%s", a.description.c_str());
        // The primary adapter is placed at the origin; others use their desktop position, e.g. a
        // 1280-wide adapter at x 1920 gets left 1920 and right 3200.
        const int32_t left = a.primary ? 0 : mode.dmPosition.x;
        const int32_t top = a.primary ? 0 : mode.dmPosition.y;
        info.bounds = {left, top, left + int32_t(mode.dmPelsWidth), top + int32_t(mode.dmPelsHeight)};
        // Equal bounds to any earlier entry mark a clone, e.g. two adapters both covering 0,0 to
        // 1920,1080; the first one keeps mirrorsEarlier false.
        for (int j = 0; j < filled; ++j)
            if (sameRect(out[j].bounds, info.bounds)) info.mirrorsEarlier = true;
        out[filled++] = info;
    }
    return filled;
}

bool currentDisplayMode(int display, DisplayMode& mode)
{
    const std::vector<Adapter> adapters = desktopAdapters();
    // display counts in desktopAdapters order, so 0 is the primary adapter when one is attached.
    if (display < 0 || display >= int(adapters.size())) return false;
    DEVMODEA m;
    if (!currentMode(adapters[size_t(display)].deviceName, m)) return false;
    mode = fromDevMode(m);
    return true;
}

// In the order the system lists them (one entry per refresh rate and format).
int listDisplayModes(int display, DisplayMode* out, int max)
{
    if (!out || max <= 0) return 0;
    const std::vector<Adapter> adapters = desktopAdapters();
    if (display < 0 || display >= int(adapters.size())) return 0;
    int filled = 0;
    // Stops at max or when the system runs out of indices; fromDevMode drops the refresh rate, so
    // equal width, height and depth can repeat.
    for (DWORD i = 0; filled < max; ++i) {
        DEVMODEA m{};
        m.dmSize = sizeof m;
        if (!EnumDisplaySettingsA(adapters[size_t(display)].deviceName.c_str(), i, &m)) break;
        out[filled++] = fromDevMode(m);
    }
    return filled;
}

// Only records the mode; the screen changes when win::applyRequestedMode runs.
void requestFullscreenMode(const DisplayMode& mode)
{
    fullscreenRequested = true;
    requestedMode = mode;
}

namespace win {

// A temporary change (CDS_FULLSCREEN): the system puts the desktop's mode back when we end.
bool applyRequestedMode(HWND mainWindow)
{
    // mainWindow is only tested for null; the change applies to the primary display.
    if (!fullscreenRequested || !mainWindow) return false;
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = requestedMode.width;
    mode.dmPelsHeight = requestedMode.height;
    mode.dmBitsPerPel = requestedMode.bitsPerPixel;
    // Only size and depth are marked valid, so the refresh rate is left to the system.
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) return false;
    modeChanged = true;
    return true;
}

} // namespace win

void restoreDisplayMode()
{
    // The request is dropped even when no change was made, so a later applyRequestedMode needs a
    // new request.
    fullscreenRequested = false;
    if (!modeChanged) return;
    // A null mode with no flags returns the display to the mode stored in the registry.
    ChangeDisplaySettingsA(nullptr, 0);
    modeChanged = false;
}

} // namespace qm::platform
