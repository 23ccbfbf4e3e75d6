// The full-screen saver run: start-up sequence, frame loop, shutdown.
#pragma once
#include "host/screensaver_app.h"

namespace qm {

// SIGTERM, SIGINT and SIGHUP end a saver run with exit code 0 from here on (the settings are read
// after this, so even a slow settings file cannot turn a quit signal into a kill).
void armSaverQuitSignals();
// Returns 0 when start-up fails (no display, no window), 1 after a completed run.
int runSaver(ScreensaverApp& app);
// Puts gamma, display mode and cursor back and closes the windows.
void shutdown(ScreensaverApp& app);

}
