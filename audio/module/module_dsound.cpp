// bass.dll: the program's audio module on DirectSound, with OGG Vorbis samples decoded from memory
// by the shared decoder (sample_decoder.h). One DirectSound device; one secondary buffer per
// distinct sound and kind (plain or 3D), filled once; one duplicate of it per playing channel,
// which shares its memory and carries its own rate, volume, pan and 3D position. 3D buffers are
// head-relative and their changes deferred until BASS_Apply3D commits them, as the entry points
// promise. The listener stays at the origin facing ahead (DirectSound's own axes: +x right,
// +y up, +z ahead, as ours). Single-threaded use, as the program's one thread calls it.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "audio/audio_module_api.h"
#include "audio/module/sample_decoder.h"

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <dsound.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#define QM_EXPORT extern "C" __declspec(dllexport)

namespace {

using namespace qm::audio_module;

constexpr int KIND_PLAIN = 0;
constexpr int KIND_3D = 1;
// DirectSound's own limits on a buffer's rate and size.
constexpr uint32_t DS_MIN_FREQUENCY = DSBFREQUENCY_MIN;
constexpr uint32_t DS_MAX_FREQUENCY = DSBFREQUENCY_MAX;
constexpr size_t DS_MAX_BUFFER_BYTES = DSBSIZE_MAX;
// The largest roll-off and Doppler factors DirectSound takes.
constexpr float DS_MAX_FACTOR = 10.0f;

template <typename T>
void release(T*& p)
{
    if (p) p->Release();
    p = nullptr;
}

// One decoded sound, shared by every sample loaded from the same bytes. The decoded frames live
// in the first prototype buffer made; the other kind is copied from it when first needed.
struct Sound {
    IDirectSoundBuffer* prototype[2] = {nullptr, nullptr};   // plain, 3D
    uint32_t rate = 0;
    int channels = 0;
    bool mono = false;
    DWORD bytes = 0;
    std::vector<int16_t> pcm;   // until the first prototype holds the frames
    SoundKey key;

    ~Sound()
    {
        for (IDirectSoundBuffer*& p : prototype) release(p);
    }
};

struct Sample {
    std::shared_ptr<Sound> sound;
    uint32_t maxPlaybacks = 1;
    uint32_t flags = 0;
    bool live = false;
};

struct Channel {
    IDirectSoundBuffer* buffer = nullptr;
    IDirectSound3DBuffer* buffer3D = nullptr;
    uint32_t sample = 0;
    bool live = false;
    bool is3D = false;
    bool looping = false;
    bool dirty = false;            // 3D values waiting for BASS_Apply3D
    bool attributesDirty = false;  // rate, volume or pan waiting to reach the mixer
    bool pausedPlaying = false;    // stopped by BASS_Stop, resumed by BASS_Start
    uint32_t frequency = 0;
    uint32_t volume = 100;
    int32_t pan = 0;
    QmAudioVector position{0, 0, 0};
    QmAudioVector velocity{0, 0, 0};
};

struct Module {
    IDirectSound8* device = nullptr;
    IDirectSoundBuffer* primary = nullptr;
    IDirectSound3DListener* listener = nullptr;
    std::vector<Sample> samples;      // handle = index + 1
    std::vector<Channel> channels;    // handle = CHANNEL_TAG | (index + 1)
    std::vector<std::shared_ptr<Sound>> sounds;
    RefusedSamples refused;
    float distanceFactor = 1.0f;
    float rollOff = 1.0f;
    uint32_t volume = 100;
    int32_t error = QM_AUDIO_OK;
    bool paused = false;
    bool pending = false;             // some channel has changes not yet handed over
};

// Never destroyed: a process that ends without BASS_Free (ExitProcess at once on WM_CLOSE) must
// not call into DirectSound from this DLL's detach, after Windows has ended the mixing thread.
Module& module()
{
    static Module* m = new Module;
    return *m;
}

int32_t fail(int32_t code)
{
    module().error = code;
    return 0;
}

int32_t succeed()
{
    module().error = QM_AUDIO_OK;
    return 1;
}

bool ready()
{
    if (module().device) return true;
    module().error = QM_AUDIO_ERROR_INIT;
    return false;
}

// A linear gain 0..1 as DirectSound's attenuation in hundredths of a decibel.
LONG attenuation(float gain)
{
    if (gain <= 0.0f) return DSBVOLUME_MIN;
    const float hundredths = 2000.0f * std::log10(gain);
    return LONG(std::lround(std::clamp(hundredths, float(DSBVOLUME_MIN), float(DSBVOLUME_MAX))));
}

// Pan -100..100 as an equal-power balance: DirectSound attenuates the far side only, by the
// ratio of the two sides' gains.
LONG panAttenuation(int32_t pan)
{
    if (pan == 0) return DSBPAN_CENTER;
    const float angle = (float(pan) / 100.0f + 1.0f) * 0.78539816f;   // 0 (left) .. pi/2 (right)
    const float left = std::cos(angle), right = std::sin(angle);
    const float farGain = pan > 0 ? left / right : right / left;
    const LONG a = -attenuation(farGain);
    return pan > 0 ? std::min<LONG>(a, DSBPAN_RIGHT) : std::max<LONG>(-a, DSBPAN_LEFT);
}

// The channel's rate, volume (with the program's output level) and pan, to DirectSound.
void pushAttributes(Channel& c)
{
    Module& m = module();
    c.buffer->SetFrequency(std::clamp(c.frequency, DS_MIN_FREQUENCY, DS_MAX_FREQUENCY));
    c.buffer->SetVolume(attenuation(float(c.volume) / 100.0f * float(m.volume) / 100.0f));
    if (!c.is3D) c.buffer->SetPan(panAttenuation(c.pan));
    c.attributesDirty = false;
}

// A 3D channel's position and velocity in metres, deferred until the next commit.
void placeBuffer(const Channel& c, float metresPerUnit)
{
    const float f = metresPerUnit;
    c.buffer3D->SetPosition(c.position.x * f, c.position.y * f, c.position.z * f, DS3D_DEFERRED);
    c.buffer3D->SetVelocity(c.velocity.x * f, c.velocity.y * f, c.velocity.z * f, DS3D_DEFERRED);
}

// Every collected change reaches the mixer: attributes first, then the deferred 3D settings.
void commitChanges()
{
    Module& m = module();
    if (!m.pending) return;
    for (Channel& c : m.channels)
        if (c.live && c.attributesDirty) pushAttributes(c);
    if (m.listener) m.listener->CommitDeferredSettings();
    m.pending = false;
}

void markPending(Channel& c)
{
    c.attributesDirty = true;
    module().pending = true;
}

Sample* findSample(uint32_t handle)
{
    Module& m = module();
    if (handle == 0 || (handle & CHANNEL_TAG) || handle > m.samples.size()) return nullptr;
    Sample& s = m.samples[handle - 1];
    return s.live ? &s : nullptr;
}

Channel* findChannel(uint32_t handle)
{
    Module& m = module();
    if (!(handle & CHANNEL_TAG)) return nullptr;
    const uint32_t index = handle & ~CHANNEL_TAG;
    if (index == 0 || index > m.channels.size()) return nullptr;
    Channel& c = m.channels[index - 1];
    return c.live ? &c : nullptr;
}

void releaseChannel(Channel& c)
{
    if (c.buffer) c.buffer->Stop();
    release(c.buffer3D);
    release(c.buffer);
    c = Channel();
}

bool finished(const Channel& c)
{
    if (c.looping || c.pausedPlaying) return false;
    DWORD status = 0;
    if (FAILED(c.buffer->GetStatus(&status))) return true;
    return !(status & DSBSTATUS_PLAYING);
}

// A secondary buffer of the sound's size and format, for plain or 3D playback.
IDirectSoundBuffer* createBuffer(const Sound& sound, int kind)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = WORD(sound.channels);
    format.nSamplesPerSec = sound.rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = WORD(sound.channels * 2);
    format.nAvgBytesPerSec = sound.rate * format.nBlockAlign;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS |
                   DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_LOCSOFTWARE |
                   (kind == KIND_3D ? DSBCAPS_CTRL3D : DSBCAPS_CTRLPAN);
    desc.dwBufferBytes = sound.bytes;
    desc.lpwfxFormat = &format;
    desc.guid3DAlgorithm = DS3DALG_DEFAULT;
    IDirectSoundBuffer* buffer = nullptr;
    if (FAILED(module().device->CreateSoundBuffer(&desc, &buffer, nullptr))) return nullptr;
    return buffer;
}

// Copies `bytes` bytes from `from` (or, when null, from the other prototype) into `buffer`.
bool fillBuffer(IDirectSoundBuffer* buffer, const void* from, IDirectSoundBuffer* source, DWORD bytes)
{
    void* readPart = nullptr;
    DWORD readBytes = 0;
    if (!from) {
        void* second = nullptr;
        DWORD secondBytes = 0;
        if (FAILED(source->Lock(0, 0, &readPart, &readBytes, &second, &secondBytes, DSBLOCK_ENTIREBUFFER)))
            return false;
        from = readPart;
    }
    void* part = nullptr;
    void* second = nullptr;
    DWORD partBytes = 0, secondBytes = 0;
    bool ok = SUCCEEDED(buffer->Lock(0, 0, &part, &partBytes, &second, &secondBytes, DSBLOCK_ENTIREBUFFER));
    if (ok) {
        ok = partBytes >= bytes && (!readPart || readBytes >= bytes);
        if (ok) std::memcpy(part, from, bytes);
        buffer->Unlock(part, partBytes, second, secondBytes);
    }
    if (readPart) source->Unlock(readPart, readBytes, nullptr, 0);
    return ok;
}

// The sound's buffer for this kind of playback, made and filled on first use.
IDirectSoundBuffer* prototypeFor(Sound& sound, int kind)
{
    if (sound.prototype[kind]) return sound.prototype[kind];
    IDirectSoundBuffer* buffer = createBuffer(sound, kind);
    if (!buffer) return nullptr;
    IDirectSoundBuffer* other = sound.prototype[1 - kind];
    if (!fillBuffer(buffer, other ? nullptr : sound.pcm.data(), other, sound.bytes)) {
        buffer->Release();
        return nullptr;
    }
    sound.prototype[kind] = buffer;
    std::vector<int16_t>().swap(sound.pcm);
    return buffer;
}

// The shared sound for these bytes, decoding them only the first time; bytes refused once are
// refused again at once.
std::shared_ptr<Sound> soundFor(const uint8_t* data, size_t size, bool mono)
{
    Module& m = module();
    const uint64_t hash = hashBytes(data, size);
    for (const std::shared_ptr<Sound>& s : m.sounds)
        if (s->key.matches(hash, mono, data, size)) return s;
    DecodedSound decoded;
    const bool refusedBefore = m.refused.contains(hash, size);
    if (refusedBefore || !decodeVorbis(data, size, mono, decoded)) {
        if (!refusedBefore) m.refused.add(hash, size);
        m.error = QM_AUDIO_ERROR_FORMAT;
        return nullptr;
    }
    const size_t bytes = decoded.pcm.size() * sizeof(int16_t);
    if (bytes > DS_MAX_BUFFER_BYTES) {
        m.error = QM_AUDIO_ERROR_MEMORY;
        return nullptr;
    }
    auto sound = std::make_shared<Sound>();
    sound->rate = decoded.rate;
    sound->channels = decoded.channels;
    sound->mono = decoded.channels == 1;
    sound->bytes = DWORD(bytes);
    sound->pcm = std::move(decoded.pcm);
    // The first buffer is made now, so a sound DirectSound cannot hold fails at loading.
    if (!prototypeFor(*sound, sound->mono && mono ? KIND_3D : KIND_PLAIN)) {
        m.error = QM_AUDIO_ERROR_MEMORY;
        return nullptr;
    }
    sound->key.hash = hash;
    sound->key.mono = sound->mono;
    sound->key.bytes.assign(data, data + size);
    m.sounds.push_back(sound);
    return sound;
}

// Plays the sample's sound on a fresh duplicate buffer; finished playbacks give their place
// back first.
uint32_t playSample(uint32_t sampleHandle, bool positional, const QmAudioVector* position,
                    const QmAudioVector* velocity)
{
    Module& m = module();
    Sample* sample = findSample(sampleHandle);
    if (!sample) return uint32_t(fail(QM_AUDIO_ERROR_HANDLE));
    uint32_t playing = 0;
    for (Channel& c : m.channels) {
        if (!c.live || c.sample != sampleHandle) continue;
        if (finished(c)) releaseChannel(c);
        else ++playing;
    }
    if (playing >= sample->maxPlaybacks) return uint32_t(fail(QM_AUDIO_ERROR_NOCHAN));
    commitChanges();
    const bool is3D = positional && (sample->flags & QM_AUDIO_SAMPLE_3D) && sample->sound->mono;
    IDirectSoundBuffer* prototype = prototypeFor(*sample->sound, is3D ? KIND_3D : KIND_PLAIN);
    IDirectSoundBuffer* buffer = nullptr;
    if (!prototype || FAILED(m.device->DuplicateSoundBuffer(prototype, &buffer)))
        return uint32_t(fail(QM_AUDIO_ERROR_NOCHAN));
    IDirectSound3DBuffer* buffer3D = nullptr;
    if (is3D && FAILED(buffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&buffer3D)))) {
        buffer->Release();
        return uint32_t(fail(QM_AUDIO_ERROR_NOCHAN));
    }
    size_t index = 0;
    while (index < m.channels.size() && m.channels[index].live) ++index;
    if (index == m.channels.size()) m.channels.emplace_back();
    Channel& c = m.channels[index];
    c.buffer = buffer;
    c.buffer3D = buffer3D;
    c.live = true;
    c.sample = sampleHandle;
    c.is3D = is3D;
    c.looping = (sample->flags & QM_AUDIO_SAMPLE_LOOP) != 0;
    c.frequency = sample->sound->rate;
    c.volume = 100;
    c.pan = 0;
    if (position) c.position = *position;
    if (velocity) c.velocity = *velocity;
    pushAttributes(c);
    if (c.is3D) {
        c.buffer3D->SetMode(DS3DMODE_HEADRELATIVE, DS3D_DEFERRED);
        c.buffer3D->SetMinDistance(1.0f, DS3D_DEFERRED);
        placeBuffer(c, m.distanceFactor);
        if (m.listener) m.listener->CommitDeferredSettings();
    }
    if (m.paused) c.pausedPlaying = true;
    else c.buffer->Play(0, 0, c.looping ? DSBPLAY_LOOPING : 0);
    succeed();
    return CHANNEL_TAG | uint32_t(index + 1);
}

void closeDevice()
{
    Module& m = module();
    for (Channel& c : m.channels)
        if (c.live) releaseChannel(c);
    m.channels.clear();
    m.samples.clear();
    m.sounds.clear();
    m.refused.clear();
    release(m.listener);
    release(m.primary);
    release(m.device);
    m.distanceFactor = m.rollOff = 1.0f;
    m.volume = 100;
    m.paused = false;
    m.pending = false;
}

// The window DirectSound's focus is tied to (every buffer plays with global focus, so it only
// has to be a valid top-level window): the program's own, or the desktop.
HWND cooperativeWindow(void* window)
{
    HWND w = static_cast<HWND>(window);
    if (w && IsWindow(w)) return GetAncestor(w, GA_ROOT);
    return GetDesktopWindow();
}

} // namespace

QM_EXPORT int32_t BASS_ErrorGetCode(void)
{
    return module().error;
}

QM_EXPORT int32_t BASS_Init(int32_t device, uint32_t frequency, uint32_t, void* window, const void*)
{
    Module& m = module();
    if (m.device) return fail(QM_AUDIO_ERROR_ALREADY);
    if (device == 0 || device < -1) return fail(QM_AUDIO_ERROR_DEVICE);
    if (frequency < MIN_MIX_FREQUENCY || frequency > MAX_MIX_FREQUENCY) return fail(QM_AUDIO_ERROR_ILLEGAL);
    // No output device (no sound card, no audio server) is an ordinary failure: the program runs
    // silently.
    if (FAILED(DirectSoundCreate8(nullptr, &m.device, nullptr)) || !m.device) {
        m.device = nullptr;
        return fail(QM_AUDIO_ERROR_DEVICE);
    }
    if (FAILED(m.device->SetCooperativeLevel(cooperativeWindow(window), DSSCL_PRIORITY))) {
        closeDevice();
        return fail(QM_AUDIO_ERROR_DEVICE);
    }
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    if (FAILED(m.device->CreateSoundBuffer(&desc, &m.primary, nullptr)) ||
        FAILED(m.primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&m.listener)))) {
        closeDevice();
        return fail(QM_AUDIO_ERROR_DEVICE);
    }
    // The mix runs at the asked rate in 16-bit stereo where the device allows it.
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = frequency;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = frequency * 4;
    m.primary->SetFormat(&format);
    m.listener->SetDistanceFactor(1.0f, DS3D_DEFERRED);   // positions are handed over in metres
    m.listener->SetRolloffFactor(1.0f, DS3D_DEFERRED);
    m.listener->SetDopplerFactor(1.0f, DS3D_DEFERRED);
    m.listener->CommitDeferredSettings();
    return succeed();
}

QM_EXPORT int32_t BASS_Free(void)
{
    if (!ready()) return 0;
    closeDevice();
    return succeed();
}

QM_EXPORT int32_t BASS_SetVolume(uint32_t volume)
{
    Module& m = module();
    if (!ready()) return 0;
    if (volume > 100) return fail(QM_AUDIO_ERROR_ILLEGAL);
    commitChanges();
    if (volume != m.volume) {
        m.volume = volume;
        for (Channel& c : m.channels)
            if (c.live) pushAttributes(c);
    }
    return succeed();
}

QM_EXPORT int32_t BASS_GetVolume(void)
{
    if (!ready()) return -1;
    succeed();
    return int32_t(module().volume);
}

// DirectSound has no device-wide pause: BASS_Stop stops every playing buffer where it is and
// BASS_Start plays those on from there.
QM_EXPORT int32_t BASS_Start(void)
{
    Module& m = module();
    if (!ready()) return 0;
    commitChanges();
    if (m.paused) {
        m.paused = false;
        for (Channel& c : m.channels) {
            if (!c.live || !c.pausedPlaying) continue;
            c.pausedPlaying = false;
            c.buffer->Play(0, 0, c.looping ? DSBPLAY_LOOPING : 0);
        }
    }
    return succeed();
}

QM_EXPORT int32_t BASS_Stop(void)
{
    Module& m = module();
    if (!ready()) return 0;
    commitChanges();
    if (!m.paused) {
        m.paused = true;
        for (Channel& c : m.channels) {
            if (!c.live) continue;
            DWORD status = 0;
            c.pausedPlaying = SUCCEEDED(c.buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
            if (c.pausedPlaying) c.buffer->Stop();
        }
    }
    return succeed();
}

QM_EXPORT uint32_t BASS_SampleLoad(int32_t memory, const void* file, uint64_t offset,
                                   uint32_t length, uint32_t maxPlaybacks, uint32_t flags)
{
    Module& m = module();
    if (!ready()) return 0;
    if (!file || maxPlaybacks < 1 || maxPlaybacks > 65535) return uint32_t(fail(QM_AUDIO_ERROR_ILLEGAL));
    commitChanges();
    std::shared_ptr<Sound> sound;
    try {
        std::vector<uint8_t> fromFile;
        const uint8_t* data = nullptr;
        size_t size = 0;
        if (const int32_t error = sampleBytes(memory, file, offset, length, fromFile, data, size))
            return uint32_t(fail(error));
        sound = soundFor(data, size, (flags & QM_AUDIO_SAMPLE_3D) != 0);
    } catch (const std::bad_alloc&) {
        return uint32_t(fail(QM_AUDIO_ERROR_MEMORY));
    }
    if (!sound) return 0;
    Sample sample;
    sample.sound = std::move(sound);
    sample.maxPlaybacks = maxPlaybacks;
    sample.flags = flags;
    sample.live = true;
    m.samples.push_back(std::move(sample));
    succeed();
    return uint32_t(m.samples.size());
}

QM_EXPORT uint32_t BASS_SamplePlay(uint32_t sample)
{
    if (!ready()) return 0;
    return playSample(sample, false, nullptr, nullptr);
}

QM_EXPORT uint32_t BASS_SamplePlay3D(uint32_t sample, const QmAudioVector* position,
                                     const QmAudioVector*, const QmAudioVector* velocity)
{
    if (!ready()) return 0;
    return playSample(sample, true, position, velocity);
}

QM_EXPORT int32_t BASS_ChannelGetAttributes(uint32_t channel, uint32_t* frequency,
                                            uint32_t* volume, int32_t* pan)
{
    if (!ready()) return 0;
    const Channel* c = findChannel(channel);
    if (!c) return fail(QM_AUDIO_ERROR_HANDLE);
    if (frequency) *frequency = c->frequency;
    if (volume) *volume = c->volume;
    if (pan) *pan = c->pan;
    return succeed();
}

QM_EXPORT int32_t BASS_ChannelSetAttributes(uint32_t channel, int32_t frequency, int32_t volume,
                                            int32_t pan)
{
    if (!ready()) return 0;
    Channel* c = findChannel(channel);
    if (!c) return fail(QM_AUDIO_ERROR_HANDLE);
    if (frequency != QM_AUDIO_KEEP_FREQUENCY) {
        const uint32_t f = channelFrequency(frequency, findSample(c->sample)->sound->rate);
        if (f != c->frequency) {
            c->frequency = f;
            markPending(*c);
        }
    }
    if (volume != QM_AUDIO_KEEP_VOLUME) {
        const uint32_t v = channelVolume(volume);
        if (v != c->volume) {
            c->volume = v;
            markPending(*c);
        }
    }
    if (pan != QM_AUDIO_KEEP_PAN) {
        c->pan = channelPan(pan);
        markPending(*c);
    }
    return succeed();
}

QM_EXPORT int32_t BASS_ChannelSet3DPosition(uint32_t channel, const QmAudioVector* position,
                                            const QmAudioVector*, const QmAudioVector* velocity)
{
    if (!ready()) return 0;
    Channel* c = findChannel(channel);
    if (!c) return fail(QM_AUDIO_ERROR_HANDLE);
    if (!c->is3D) return fail(QM_AUDIO_ERROR_ILLEGAL);
    if (position) c->position = *position;
    if (velocity) c->velocity = *velocity;
    c->dirty = true;
    return succeed();
}

QM_EXPORT void BASS_Apply3D(void)
{
    Module& m = module();
    if (!ready()) return;
    for (Channel& c : m.channels) {
        if (!c.live || !c.dirty) continue;
        c.dirty = false;
        placeBuffer(c, m.distanceFactor);
        m.pending = true;
    }
    commitChanges();
    succeed();
}

QM_EXPORT int32_t BASS_Set3DFactors(float distance, float rollOff, float doppler)
{
    Module& m = module();
    if (!ready()) return 0;
    if (!std::isfinite(distance) || !std::isfinite(rollOff) || !std::isfinite(doppler))
        return fail(QM_AUDIO_ERROR_ILLEGAL);
    commitChanges();
    if (distance > 0) m.distanceFactor = distance;
    if (rollOff >= 0) {
        m.rollOff = rollOff;
        m.listener->SetRolloffFactor(std::min(rollOff, DS_MAX_FACTOR), DS3D_DEFERRED);
    }
    if (doppler >= 0) m.listener->SetDopplerFactor(std::min(doppler, DS_MAX_FACTOR), DS3D_DEFERRED);
    // The new distance scale reaches the positions at the next BASS_Apply3D.
    for (Channel& c : m.channels)
        if (c.live && c.is3D) c.dirty = true;
    m.pending = true;
    return succeed();
}
