// Local wall-clock time, replaceable from tests and the headless renderer.
#pragma once
#include <ctime>

namespace qm::platform {

struct LocalTime {
    int hour;    // 0..23
    int minute;  // 0..59
    int second;  // 0..59
};

LocalTime localTime();
// Fixes the time that localTime returns (tests); clearLocalTimeOverride goes back to the clock.
void setLocalTimeOverride(LocalTime t);
void clearLocalTimeOverride();
// The backend's part: the calendar fields of `now` in the user's time zone; false on failure.
bool splitLocalTime(std::time_t now, std::tm& parts);

}
