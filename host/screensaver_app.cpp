/*
 * Keeps a pointer to the newest ScreensaverApp and runs start-up in order: command line, quit
 * signals in saver modes, settings, monitors, then desktop mode when settings ask for it.
 */
#include "host/screensaver_app.h"
#include "host/command_line.h"
#include "host/saver_run.h"
#include "host/saver_windows.h"
#include "host/settings.h"

namespace qm {
namespace {
ScreensaverApp* theApp = nullptr;
} // namespace

ScreensaverApp::ScreensaverApp()
{
    theApp = this;
}

ScreensaverApp::~ScreensaverApp()
{
    // Only the registered app clears the pointer, so destroying an older one leaves a newer one
    // current.
    if (theApp == this) theApp = nullptr;
}

ScreensaverApp* currentApp()
{
    return theApp;
}

void startUp(ScreensaverApp& app, const char* commandLine)
{
    app.runMode = parseCommandLine(commandLine, app.hostWindow);
    if (app.runMode == RunMode::Saver || app.runMode == RunMode::SaverAlt) armSaverQuitSignals();
    settings().load();
    enumerateMonitors(app);
    if (settings().useDesktop) useDesktopMode();
}

} // namespace qm
