/*
 * Plays and shapes three looping 3D engine samples per car. loadSamples loads them, start plays
 * each one, records its default rate and silences it, and update shapes each channel every frame
 * from the car's motion relative to the listener. The samples, channels and baseFrequencies arrays
 * share the index k with the ENGINE_MIX rows, so the three calls must run in that order.
 */
#include "cars/engine_sound.h"
#include "assets/asset_stream.h"
#include "audio/audio_device.h"
#include "render/checked_trunc.h"

namespace qm {
namespace {

// Cross-fade table, order low, middle, high: volume band (b, c, d, e) and rate ramp
// (low offset, high offset, d, e) around the channel's default rate.
struct EngineMix {
    // engineBand thresholds: the volume climbs from 0 at b to 100 at c, holds at 100 until d, then
    // falls to 0 at e.
    int32_t b, c, d, e;
    // engineRamp inputs: below rampStart the rate is base + lowOffset, above rampEnd it is base +
    // highOffset, and it moves linearly in between.
    int32_t lowOffset, highOffset, rampStart, rampEnd;
};
// Worked example, middle row at engine value 500: 500 lies in 450..600, so volume = 100 - trunc(50
// * 100/150) = 67, which is sent as 13. The rate is base - 20000 + trunc(50000 * 500/600) = base +
// 21666.
constexpr EngineMix ENGINE_MIX[3] = {
    {-100, -100, 200, 400, -20000, 50000, -10, 400},
    {0, 400, 450, 600, -20000, 30000, 0, 600},
    {250, 600, 1700, 1800, -10000, 50000, 250, 800},
};
// Scales the listener-space speed: a speed of 4 gives an engine value of 420.
constexpr float ENGINE_VALUE_SCALE = 105.0f;
constexpr const char* ENGINE_MEMBERS[3] = {"low.ogg", "med.ogg", "max.ogg"};
// Looping 3D samples, one playback each.
constexpr uint32_t ENGINE_SAMPLE_FLAGS = QM_AUDIO_SAMPLE_LOOP | QM_AUDIO_SAMPLE_3D;
constexpr uint32_t ENGINE_MAX_PLAYBACKS = 1;

QmAudioVector audioVector(Vec3 v)
{
    return QmAudioVector{v.x, v.y, v.z};
}

} // namespace

int32_t engineBand(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
{
    // The plateau is tested first, so a == c gives 100. The low row has b == c, which leaves its
    // rising edge empty.
    if (c <= a && a < d) return 100;
    if (b <= a && a < c) {
        float k = 100.0f / float(c - b);
        int32_t r = truncToInt32(float(a - b) * k);
        return r < 0 ? 0 : r;
    }
    // e is inclusive: a == e gives 100 - 100 = 0.
    if (d <= a && a <= e) {
        float k = 100.0f / float(e - d);
        int32_t r = 100 - truncToInt32(float(a - d) * k);
        return r > 100 ? 0 : r;
    }
    return 0;
}

// Linear interpolation between low and high over d..e, truncated toward zero.
int32_t engineRamp(int32_t a, int32_t low, int32_t high, int32_t d, int32_t e)
{
    if (a < d) return low;
    if (a > e) return high;
    float q = float(a - d) / float(e - d);
    return low + truncToInt32(float(high - low) * q);
}

void EngineSound::loadSamples()
{
    for (int k = 0; k < 3; ++k) {
        AssetStream member;
        member.fetch(ENGINE_MEMBERS[k]);
        samples[k] = audioDevice().sampleLoad(true, member.data(), 0, member.size(),
                                              ENGINE_MAX_PLAYBACKS, ENGINE_SAMPLE_FLAGS);
        member.release();
    }
}

void EngineSound::start()
{
    AudioDevice& audio = audioDevice();
    const QmAudioVector at = audioVector(position);
    for (int k = 0; k < 3; ++k) {
        channels[k] = audio.samplePlay3D(samples[k], &at, nullptr, nullptr);
        uint32_t frequency = 0;
        // The rate is read before any change, so it is the sample's default rate, the base that
        // the table's offsets are added to.
        audio.channelGetAttributes(channels[k], &frequency, nullptr, nullptr);
        baseFrequencies[k] = int32_t(frequency);
        // Silent until the first update gives it its volume: 54 channels at full volume on the
        // listener would otherwise sound for the moment between start-up and the first frame.
        audio.channelSetAttributes(channels[k], QM_AUDIO_KEEP_FREQUENCY, 0, QM_AUDIO_KEEP_PAN);
    }
}

void EngineSound::update(Vec3 carPosition, Vec3 carTangent, const ListenerPose& listener)
{
    Vec3 r = carPosition - listener.eye;
    float distance = length(r);
    Vec3 xAxis = normalized(cross(listener.viewDir, listener.viewUp));
    Vec3 yAxis = cross(listener.viewDir, xAxis);
    Vec3 zAxis = listener.viewDir;
    // The offset from the eye on the listener's axes, with each component multiplied by the
    // distance.
    position = Vec3(dot(xAxis, r) * distance, dot(yAxis, r) * distance, dot(zAxis, r) * distance);
    Vec3 m = normalized(carTangent);
    float speed = length(carTangent);
    // The tangent expressed on the same axes, keeping its length as the speed.
    velocity = Vec3(dot(xAxis, m) * speed, dot(yAxis, m) * speed, dot(zAxis, m) * speed);

    engineValue_ = truncToInt32(length(velocity) * ENGINE_VALUE_SCALE);
    AudioDevice& audio = audioDevice();
    for (int k = 0; k < 3; ++k) {
        const EngineMix& mix = ENGINE_MIX[k];
        int32_t volume = engineBand(engineValue_, mix.b, mix.c, mix.d, mix.e);
        int32_t base = baseFrequencies[k];
        int32_t rate = engineRamp(engineValue_, base + mix.lowOffset, base + mix.highOffset,
                                  mix.rampStart, mix.rampEnd);
        // The 0..100 band is divided by 5, so a channel's volume reaches at most 20.
        audio.channelSetAttributes(channels[k], rate, volume / 5, QM_AUDIO_KEEP_PAN);
    }
    const QmAudioVector at = audioVector(position);
    const QmAudioVector moving = audioVector(velocity);
    for (int k = 0; k < 3; ++k) audio.channelSet3DPosition(channels[k], &at, nullptr, &moving);
    // apply3D runs once, after all three channels have their position and velocity.
    audio.apply3D();
}

} // namespace qm
