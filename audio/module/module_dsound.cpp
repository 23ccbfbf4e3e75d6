// bass.dll: the program's audio module on DirectSound; the handles, the attribute rules and the
// decoding are the shared part's (module_core.h, sample_decoder.h). One DirectSound device; one
// secondary buffer per distinct sound and kind (plain or 3D), filled once; one duplicate of it per
// playing channel, which shares its memory and carries its own rate, volume, pan and 3D position.
// 3D buffers are head-relative and their changes deferred until BASS_Apply3D commits them, as the
// entry points promise. The listener stays at the origin facing ahead (DirectSound's own axes:
// +x right, +y up, +z ahead, as ours). Single-threaded use, as the program's one thread calls it.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "audio/module/module_core.h"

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

namespace {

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

} // namespace

namespace qm::audio_module {

// One decoded sound in DirectSound's buffers. The decoded frames live in the first prototype
// buffer made; the other kind is copied from it when first needed.
struct SoundOutput {
    IDirectSoundBuffer* prototype[2] = {nullptr, nullptr};   // plain, 3D
    uint32_t rate = 0;
    int channels = 0;
    DWORD bytes = 0;
    std::vector<int16_t> pcm;   // until the first prototype holds the frames

    ~SoundOutput()
    {
        for (IDirectSoundBuffer*& p : prototype) release(p);
    }
};

} // namespace qm::audio_module

namespace {

using namespace qm::audio_module;

// A channel's DirectSound objects and state, by channel index.
struct Voice {
    IDirectSoundBuffer* buffer = nullptr;
    IDirectSound3DBuffer* buffer3D = nullptr;
    bool attributesDirty = false;  // rate, volume or pan waiting to reach the mixer
    bool pausedPlaying = false;    // stopped by BASS_Stop, resumed by BASS_Start
};

struct Module {
    IDirectSound8* device = nullptr;
    IDirectSoundBuffer* primary = nullptr;
    IDirectSound3DListener* listener = nullptr;
    std::vector<Voice> voices;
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
void pushAttributes(Voice& v, const Channel& c)
{
    v.buffer->SetFrequency(std::clamp(c.frequency, DS_MIN_FREQUENCY, DS_MAX_FREQUENCY));
    v.buffer->SetVolume(attenuation(float(c.volume) / 100.0f * float(core().volume) / 100.0f));
    if (!c.is3D) v.buffer->SetPan(panAttenuation(c.pan));
    v.attributesDirty = false;
}

// A 3D channel's position and velocity in metres, deferred until the next commit.
void placeBuffer(const Voice& v, const Channel& c, float metresPerUnit)
{
    const float f = metresPerUnit;
    v.buffer3D->SetPosition(c.position.x * f, c.position.y * f, c.position.z * f, DS3D_DEFERRED);
    v.buffer3D->SetVelocity(c.velocity.x * f, c.velocity.y * f, c.velocity.z * f, DS3D_DEFERRED);
}

// A secondary buffer of the sound's size and format, for plain or 3D playback.
IDirectSoundBuffer* createBuffer(const SoundOutput& sound, int kind)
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
IDirectSoundBuffer* prototypeFor(SoundOutput& sound, int kind)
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

void closeDevice()
{
    Module& m = module();
    releaseChannels();
    m.voices.clear();
    forgetSounds();
    release(m.listener);
    release(m.primary);
    release(m.device);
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

QM_EXPORT int32_t BASS_Init(int32_t device, uint32_t frequency, uint32_t, void* window, const void*)
{
    Module& m = module();
    if (const int32_t error = initRefusal(device, frequency)) return fail(error);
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

namespace qm::audio_module::output {

bool isOpen()
{
    return module().device != nullptr;
}

// Every collected change reaches the mixer: attributes first, then the deferred 3D settings.
void commitChanges()
{
    Module& m = module();
    if (!m.pending) return;
    const std::vector<Channel>& channels = core().channels;
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i].live && m.voices[i].attributesDirty) pushAttributes(m.voices[i], channels[i]);
    if (m.listener) m.listener->CommitDeferredSettings();
    m.pending = false;
}

std::shared_ptr<SoundOutput> makeSound(DecodedSound& decoded, bool mono, int32_t& error)
{
    const size_t bytes = decoded.pcm.size() * sizeof(int16_t);
    if (bytes > DS_MAX_BUFFER_BYTES) {
        error = QM_AUDIO_ERROR_MEMORY;
        return nullptr;
    }
    auto sound = std::make_shared<SoundOutput>();
    sound->rate = decoded.rate;
    sound->channels = decoded.channels;
    sound->bytes = DWORD(bytes);
    sound->pcm = std::move(decoded.pcm);
    // The first buffer is made now, so a sound DirectSound cannot hold fails at loading.
    if (!prototypeFor(*sound, sound->channels == 1 && mono ? KIND_3D : KIND_PLAIN)) {
        error = QM_AUDIO_ERROR_MEMORY;
        return nullptr;
    }
    return sound;
}

// Plays the sample's sound on a fresh duplicate buffer.
bool startChannel(size_t index, Channel& c, const Sample& sample)
{
    Module& m = module();
    if (m.voices.size() <= index) m.voices.resize(index + 1);
    c.is3D = c.is3D && sample.sound->mono;
    IDirectSoundBuffer* prototype = prototypeFor(*sample.sound->output, c.is3D ? KIND_3D : KIND_PLAIN);
    IDirectSoundBuffer* buffer = nullptr;
    if (!prototype || FAILED(m.device->DuplicateSoundBuffer(prototype, &buffer))) return false;
    IDirectSound3DBuffer* buffer3D = nullptr;
    if (c.is3D && FAILED(buffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&buffer3D)))) {
        buffer->Release();
        return false;
    }
    Voice& v = m.voices[index];
    v = Voice();
    v.buffer = buffer;
    v.buffer3D = buffer3D;
    pushAttributes(v, c);
    if (c.is3D) {
        v.buffer3D->SetMode(DS3DMODE_HEADRELATIVE, DS3D_DEFERRED);
        v.buffer3D->SetMinDistance(1.0f, DS3D_DEFERRED);
        placeBuffer(v, c, core().distanceFactor);
        if (m.listener) m.listener->CommitDeferredSettings();
    }
    if (m.paused) v.pausedPlaying = true;
    else v.buffer->Play(0, 0, c.looping ? DSBPLAY_LOOPING : 0);
    return true;
}

bool finished(size_t index, const Channel& c)
{
    const Voice& v = module().voices[index];
    if (c.looping || v.pausedPlaying) return false;
    DWORD status = 0;
    if (FAILED(v.buffer->GetStatus(&status))) return true;
    return !(status & DSBSTATUS_PLAYING);
}

void releaseChannel(size_t index)
{
    Voice& v = module().voices[index];
    if (v.buffer) v.buffer->Stop();
    release(v.buffer3D);
    release(v.buffer);
    v = Voice();
}

void attributeChanged(size_t index, const Channel&, unsigned)
{
    module().voices[index].attributesDirty = true;
    module().pending = true;
}

void place(size_t index, const Channel& c)
{
    placeBuffer(module().voices[index], c, core().distanceFactor);
    module().pending = true;
}

void volumeChanged(uint32_t previous)
{
    Module& m = module();
    const std::vector<Channel>& channels = core().channels;
    if (core().volume == previous) return;
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i].live) pushAttributes(m.voices[i], channels[i]);
}

void setFactors(float rollOff, float doppler)
{
    Module& m = module();
    if (rollOff >= 0) m.listener->SetRolloffFactor(std::min(rollOff, DS_MAX_FACTOR), DS3D_DEFERRED);
    if (doppler >= 0) m.listener->SetDopplerFactor(std::min(doppler, DS_MAX_FACTOR), DS3D_DEFERRED);
    m.pending = true;
}

// DirectSound has no device-wide pause: BASS_Stop stops every playing buffer where it is and
// BASS_Start plays those on from there.
void setPaused(bool pause)
{
    Module& m = module();
    if (m.paused == pause) return;
    m.paused = pause;
    const std::vector<Channel>& channels = core().channels;
    for (size_t i = 0; i < channels.size(); ++i) {
        const Channel& c = channels[i];
        Voice& v = m.voices[i];
        if (!c.live) continue;
        if (pause) {
            DWORD status = 0;
            v.pausedPlaying = SUCCEEDED(v.buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
            if (v.pausedPlaying) v.buffer->Stop();
        } else if (v.pausedPlaying) {
            v.pausedPlaying = false;
            v.buffer->Play(0, 0, c.looping ? DSBPLAY_LOOPING : 0);
        }
    }
}

void close()
{
    closeDevice();
}

} // namespace qm::audio_module::output
