// The audio module's bookkeeping, the same on every system: sample and channel handles, the
// error code, the attribute ranges, the playback-count rule and the entry points that only keep
// books (module_core.cpp). What reaches the sound output is the system's (module_openal.cpp,
// module_dsound.cpp): each implements the plain functions of namespace `output` below, and keeps
// its own per-channel data in a list indexed like `Core::channels`.
#pragma once
#include "audio/audio_module_api.h"
#include "audio/module/sample_decoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#ifdef _WIN32
#define QM_EXPORT extern "C" __declspec(dllexport)
#else
#define QM_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace qm::audio_module {

// A decoded sound as the output holds it; defined by each system's file.
struct SoundOutput;

// One decoded sound, shared by every sample loaded from the same bytes.
struct Sound {
    uint32_t rate = 0;
    bool mono = false;
    SoundKey key;   // the encoded data, to confirm a cache hit
    std::shared_ptr<SoundOutput> output;
};

struct Sample {
    std::shared_ptr<Sound> sound;
    uint32_t maxPlaybacks = 1;
    uint32_t flags = 0;
    bool live = false;
};

struct Channel {
    uint32_t sample = 0;
    bool live = false;
    bool is3D = false;
    bool looping = false;
    bool dirty = false;           // 3D values waiting for BASS_Apply3D
    uint32_t frequency = 0;
    uint32_t volume = 100;
    int32_t pan = 0;
    QmAudioVector position{0, 0, 0};
    QmAudioVector velocity{0, 0, 0};
};

struct Core {
    std::vector<Sample> samples;      // handle = index + 1
    std::vector<Channel> channels;    // handle = CHANNEL_TAG | (index + 1)
    std::vector<std::shared_ptr<Sound>> sounds;
    RefusedSamples refused;
    float distanceFactor = 1.0f;
    float rollOff = 1.0f;
    uint32_t volume = 100;
    int32_t error = QM_AUDIO_OK;
};

Core& core();

// The error code to report, and 0; the success code, and 1.
int32_t fail(int32_t code);
int32_t succeed();
// True when the output is open; otherwise the error is QM_AUDIO_ERROR_INIT.
bool ready();
// QM_AUDIO_OK, or the error BASS_Init reports for these arguments before touching the output.
int32_t initRefusal(int32_t device, uint32_t frequency);
// The live sample of this handle, or null.
Sample* findSample(uint32_t handle);

// Stops and forgets every channel, then (forgetSounds) every sample and sound, and the listener's
// settings; the output's own objects go first where it needs (closing the device).
void releaseChannels();
void forgetSounds();

// What each system's output provides.
namespace output {

bool isOpen();
// Every collected change reaches the mixer.
void commitChanges();
// The output's sound for freshly decoded bytes (`mono`: asked for as a 3D sample); null with
// `error` set when the output cannot hold it.
std::shared_ptr<SoundOutput> makeSound(DecodedSound& decoded, bool mono, int32_t& error);
// Starts the sample's sound on channel `index`, whose common fields are filled (`is3D` when the
// 3D play was asked for a 3D sample; the output may clear it). False when no channel is free.
bool startChannel(size_t index, Channel& c, const Sample& sample);
// True when channel `index` has played to its end; releaseChannel stops and frees its objects.
bool finished(size_t index, const Channel& c);
void releaseChannel(size_t index);
// The channel's rate, volume or pan changed (one of these bits).
constexpr unsigned FREQUENCY = 1, VOLUME = 2, PAN = 4;
void attributeChanged(size_t index, const Channel& c, unsigned which);
// A 3D channel's new position and velocity, applied at the next commit.
void place(size_t index, const Channel& c);
// The output level changed from `previous` to `core().volume`.
void volumeChanged(uint32_t previous);
// BASS_Set3DFactors' roll-off and Doppler factors (negative: unchanged), after `core()` took the
// new distance and roll-off.
void setFactors(float rollOff, float doppler);
void setPaused(bool paused);
// BASS_Free: closes the device.
void close();

} // namespace output

} // namespace qm::audio_module
