/*
 * Splits a time into local calendar fields with the reentrant localtime_r.
 */
#include "platform/local_time.h"

namespace qm::platform {

bool splitLocalTime(std::time_t now, std::tm& parts)
{
    return localtime_r(&now, &parts) != nullptr;
}

} // namespace qm::platform
