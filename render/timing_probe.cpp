/*
 * Keeps the one installed probe and passes each mark to it when a probe is set.
 */
#include "render/timing_probe.h"

namespace qm {
namespace {

TimingProbe installed = nullptr;

} // namespace

void setTimingProbe(TimingProbe probe) { installed = probe; }

void timingMark(const char* step)
{
    if (installed) installed(step);
}

} // namespace qm
