/*
 * Splits a time_t into local calendar fields with localtime_s and returns true on success.
 */
#include "platform/local_time.h"

namespace qm::platform {

bool splitLocalTime(std::time_t now, std::tm& parts)
{
    return localtime_s(&parts, &now) == 0;
}

} // namespace qm::platform
