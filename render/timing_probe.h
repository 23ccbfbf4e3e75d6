// Figures for benchmarks: marks at the end of each start-up phase and each step of the frame's
// composition, handed to a probe the benchmark installs (for instance one that waits for the
// rasteriser and reads a clock). Without a probe, the default, a mark costs one pointer test and
// draws or changes nothing.
#pragma once

namespace qm {

using TimingProbe = void (*)(const char* step);

void setTimingProbe(TimingProbe probe);
// The step that has just ended; the probe alone decides what to do with it.
void timingMark(const char* step);

} // namespace qm
