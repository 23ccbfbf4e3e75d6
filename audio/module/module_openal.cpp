// bass.so: the program's audio module on OpenAL Soft; the handles, the attribute rules and the
// decoding are the shared part's (module_core.h, sample_decoder.h). One device and context, one OpenAL source per
// playing channel, one OpenAL buffer per distinct sound (identical bytes loaded again share it).
// The listener stays at the origin facing ahead; 3D channels are placed relative to it.
// Single-threaded use, as the program's one thread calls it.
#define AL_ALEXT_PROTOTYPES
#include "audio/module/module_core.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace qm::audio_module {

// A decoded sound in an OpenAL buffer.
struct SoundOutput {
    ALuint buffer = 0;
};

} // namespace qm::audio_module

namespace {

using namespace qm::audio_module;

struct Module {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    std::vector<ALuint> sources;      // the OpenAL source of each channel, by channel index
    bool deferring = false;           // OpenAL is collecting source changes
    std::vector<float> mixBuffer;
};

Module& module()
{
    static Module m;
    return m;
}

// Source changes are collected and handed to the mixer together: one update per source
// instead of one per property (attribute changes come every frame for every engine).
void deferChanges()
{
    if (module().deferring) return;
    alDeferUpdatesSOFT();
    module().deferring = true;
}

// A 3D channel's position and velocity in metres, in OpenAL's axes (-z ahead).
void placeSource(ALuint source, const Channel& c, float metresPerUnit)
{
    const float f = metresPerUnit;
    alSource3f(source, AL_POSITION, c.position.x * f, c.position.y * f, -c.position.z * f);
    alSource3f(source, AL_VELOCITY, c.velocity.x * f, c.velocity.y * f, -c.velocity.z * f);
}

// Pan of a plain mono channel: a point on the unit circle in front of the listener.
void applyPan(ALuint source, const Channel& c)
{
    const Sample* sample = findSample(c.sample);
    if (c.is3D || !sample || !sample->sound->mono) return;
    const float angle = float(c.pan) / 100.0f * 1.5707963f;
    alSource3f(source, AL_POSITION, std::sin(angle), 0.0f, -std::cos(angle));
}

void closeDevice()
{
    Module& m = module();
    output::commitChanges();
    releaseChannels();
    m.sources.clear();
    for (const std::shared_ptr<Sound>& s : core().sounds)
        if (s->output->buffer) alDeleteBuffers(1, &s->output->buffer);
    forgetSounds();
    if (alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context")) alcSetThreadContext(nullptr);
    alcMakeContextCurrent(nullptr);
    if (m.context) alcDestroyContext(m.context);
    if (m.device) alcCloseDevice(m.device);
    m.context = nullptr;
    m.device = nullptr;
    m.loopback = false;
}

bool openContext(const ALCint* attributes)
{
    Module& m = module();
    m.context = alcCreateContext(m.device, attributes);
    if (!m.context || !alcMakeContextCurrent(m.context)) {
        closeDevice();
        return false;
    }
    // Current for this thread as well: OpenAL Soft then finds it without taking its global
    // lock on every call.
    if (alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context")) alcSetThreadContext(m.context);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alSpeedOfSound(SPEED_OF_SOUND);
    alDopplerFactor(1.0f);
    alListenerf(AL_GAIN, 1.0f);
    return true;
}

// ALSA's own error printer, silenced while the module holds the device (ALSA is loaded by
// OpenAL Soft when it probes its backends; the handler is ALSA's process-wide setting).
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void setAlsaErrorHandler(AlsaErrorHandler handler)
{
    // Only an ALSA that is loaded already or can be loaded; it stays loaded (no dlclose), as
    // OpenAL Soft keeps it too.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    auto set = reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set) set(handler);
}

// OpenAL Soft and ALSA report a missing sound card on standard error; a saver without sound is
// normal, so both stay quiet unless the user asked for OpenAL Soft's log.
void quietOpenAl()
{
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    setAlsaErrorHandler(ignoreAlsaError);
}

// ALSA gets its own printer back whenever the module lets go of the device, so nothing points
// into the module once it is unloaded (the program frees it before unloading).
void restoreAlsaErrors()
{
    setAlsaErrorHandler(nullptr);
}

} // namespace

QM_EXPORT int32_t BASS_Init(int32_t device, uint32_t frequency, uint32_t, void*, const void*)
{
    Module& m = module();
    if (const int32_t error = initRefusal(device, frequency)) return fail(error);
    quietOpenAl();
    m.device = alcOpenDevice(nullptr);
    if (!m.device) {
        restoreAlsaErrors();
        return fail(QM_AUDIO_ERROR_DEVICE);
    }
    const ALCint attributes[] = {ALC_FREQUENCY, ALCint(frequency), 0};
    if (!openContext(attributes)) {
        restoreAlsaErrors();
        return fail(QM_AUDIO_ERROR_DEVICE);
    }
    return succeed();
}

QM_EXPORT int32_t QM_InitLoopback(uint32_t frequency)
{
    Module& m = module();
    if (const int32_t error = initRefusal(-1, frequency)) return fail(error);
    setenv("ALSOFT_LOGLEVEL", "0", 0);   // no sound card is needed, none is opened
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return fail(QM_AUDIO_ERROR_DEVICE);
    m.device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!m.device) return fail(QM_AUDIO_ERROR_DEVICE);
    if (!alcIsRenderFormatSupportedSOFT(m.device, ALCsizei(frequency), ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        closeDevice();
        return fail(QM_AUDIO_ERROR_DEVICE);
    }
    // Float output: no dither and no limiter, so the mix is the plain sum of the sources.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, ALCint(frequency),
                                 ALC_HRTF_SOFT, ALC_FALSE, 0};
    if (!openContext(attributes)) return fail(QM_AUDIO_ERROR_DEVICE);
    m.loopback = true;
    return succeed();
}

QM_EXPORT int32_t QM_RenderLoopback(int16_t* out, uint32_t frames)
{
    Module& m = module();
    if (!m.context || !m.loopback || (!out && frames)) return fail(QM_AUDIO_ERROR_INIT);
    constexpr uint32_t CHUNK = 4096;
    m.mixBuffer.resize(size_t(CHUNK) * 2);
    output::commitChanges();
    while (frames > 0) {
        const uint32_t n = std::min(frames, CHUNK);
        alcRenderSamplesSOFT(m.device, m.mixBuffer.data(), ALCsizei(n));
        for (uint32_t i = 0; i < n * 2; ++i) {
            const float mixed = m.mixBuffer[i];
            // NaN would pass the clamp: silence instead of an undefined conversion.
            const float v = (mixed == mixed ? std::clamp(mixed, -1.0f, 1.0f) : 0.0f) * 32767.0f;
            out[i] = int16_t(std::lrint(v));
        }
        out += size_t(n) * 2;
        frames -= n;
    }
    return succeed();
}

namespace qm::audio_module::output {

bool isOpen()
{
    return module().context != nullptr;
}

void commitChanges()
{
    if (!module().deferring) return;
    alProcessUpdatesSOFT();
    module().deferring = false;
}

std::shared_ptr<SoundOutput> makeSound(DecodedSound& decoded, bool, int32_t& error)
{
    auto sound = std::make_shared<SoundOutput>();
    alGetError();
    alGenBuffers(1, &sound->buffer);
    alBufferData(sound->buffer, decoded.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16,
                 decoded.pcm.data(), ALsizei(decoded.pcm.size() * sizeof(int16_t)), ALsizei(decoded.rate));
    if (alGetError() != AL_NO_ERROR) {
        if (sound->buffer) alDeleteBuffers(1, &sound->buffer);
        error = QM_AUDIO_ERROR_MEMORY;
        return nullptr;
    }
    return sound;
}

// Plays the sample's sound on a fresh source.
bool startChannel(size_t index, Channel& c, const Sample& sample)
{
    Module& m = module();
    if (m.sources.size() <= index) m.sources.resize(index + 1);
    ALuint& s = m.sources[index];
    alGetError();
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) {
        s = 0;
        return false;
    }
    alSourcei(s, AL_BUFFER, ALint(sample.sound->output->buffer));
    alSourcei(s, AL_LOOPING, c.looping ? AL_TRUE : AL_FALSE);
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(s, AL_REFERENCE_DISTANCE, 1.0f);
    alSourcef(s, AL_ROLLOFF_FACTOR, c.is3D ? core().rollOff : 0.0f);
    alSource3f(s, AL_POSITION, 0, 0, 0);
    alSource3f(s, AL_VELOCITY, 0, 0, 0);
    if (c.is3D) placeSource(s, c, core().distanceFactor);
    alSourcePlay(s);
    return true;
}

bool finished(size_t index, const Channel& c)
{
    if (c.looping) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(module().sources[index], AL_SOURCE_STATE, &state);
    return state == AL_STOPPED;
}

void releaseChannel(size_t index)
{
    ALuint& source = module().sources[index];
    if (source) {
        alSourceStop(source);
        alDeleteSources(1, &source);
    }
    source = 0;
}

void attributeChanged(size_t index, const Channel& c, unsigned which)
{
    const ALuint source = module().sources[index];
    deferChanges();
    if (which == FREQUENCY) {
        const uint32_t rate = findSample(c.sample)->sound->rate;
        alSourcef(source, AL_PITCH, float(c.frequency) / float(rate));
    } else if (which == VOLUME) {
        alSourcef(source, AL_GAIN, float(c.volume) / 100.0f);
    } else {
        applyPan(source, c);
    }
}

void place(size_t index, const Channel& c)
{
    deferChanges();
    placeSource(module().sources[index], c, core().distanceFactor);
}

void volumeChanged(uint32_t)
{
    alListenerf(AL_GAIN, float(core().volume) / 100.0f);
}

void setFactors(float, float doppler)
{
    Core& m = core();
    if (doppler >= 0) alDopplerFactor(doppler);
    for (size_t i = 0; i < m.channels.size(); ++i)
        if (m.channels[i].live && m.channels[i].is3D)
            alSourcef(module().sources[i], AL_ROLLOFF_FACTOR, m.rollOff);
}

void setPaused(bool pause)
{
    ALCdevice* device = module().device;
    if (alcIsExtensionPresent(device, "ALC_SOFT_pause_device")) {
        if (pause) alcDevicePauseSOFT(device);
        else alcDeviceResumeSOFT(device);
    }
}

void close()
{
    closeDevice();
    restoreAlsaErrors();
}

} // namespace qm::audio_module::output
