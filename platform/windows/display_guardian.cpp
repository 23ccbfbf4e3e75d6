#include "platform/display_guardian.h"

namespace qm::platform {

// Windows needs no guardian: a CDS_FULLSCREEN mode change ends with the process that made it,
// and the saver puts the gamma ramp back in its shutdown.
bool startDisplayGuardian(bool)
{
    return false;
}

void dismissDisplayGuardian() {}

}
