// libFuzzer target: the same bytes as a scene file (keyframes read, prepared and sampled along the
// whole move) and as a corridor (evaluated through every section, each pose heard by an engine as
// the race does), built with float-cast-overflow checks: hostile numbers must leave every
// conversion defined, every pose finite and every loop bounded.
#include "assets/asset_stream.h"
#include "camera/keyframe_track.h"
#include "cars/engine_sound.h"
#include "tests/fuzz_scripts/script_fuzz_support.h"
#include "world/track.h"

#include <cmath>

namespace {

bool finite(qm::Vec3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void fuzzScene(const uint8_t* data, size_t size)
{
    qm::AssetStream stream;
    stream.adopt(exactCopy(data, size), uint32_t(size));
    qm::KeyframeTrack track;
    track.load(stream);
    if (track.size() > qm::MAX_KEYFRAMES) __builtin_trap();
    track.prepare();
    const float end = track.duration();
    for (int i = 0; i <= 64; ++i) track.sample(std::isfinite(end) ? end * float(i) / 64.0f : float(i));
}

void fuzzCorridor(const uint8_t* data, size_t size)
{
    qm::AssetStream stream;
    stream.adopt(exactCopy(data, size), uint32_t(size));
    qm::Track track;
    track.load(stream);
    qm::EngineSound engine;
    const qm::ListenerPose listener;
    for (int i = 0; i < qm::SECTION_COUNT; ++i)
        for (float t : {0.0f, 0.37f, 1.0f}) {
            qm::TrackFrame frame;
            track.evaluate(i, t, frame);
            if (!finite(frame.position) || !finite(frame.tangent) || !std::isfinite(frame.steer)) __builtin_trap();
            engine.update(frame.position, frame.tangent, listener);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzScene(data, size);
    fuzzCorridor(data, size);
    return 0;
}
