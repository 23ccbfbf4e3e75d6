// Float-to-integer conversion without undefined behaviour: C++ leaves a conversion of NaN or of a
// value outside the integer's range undefined, and hostile artwork can put such values anywhere
// in the simulation. Inside the range this is the plain conversion, truncation toward zero.
#pragma once
#include <cstdint>
#include <limits>

namespace qm {

// trunc(value) as a 32-bit integer; NaN gives 0, values past either end the nearest end.
inline int32_t truncToInt32(double value)
{
    if (!(value == value)) return 0;
    if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

} // namespace qm
