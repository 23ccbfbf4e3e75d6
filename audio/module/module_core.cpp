// The audio module's entry points that keep books only, on every system; the output's work goes
// through the functions of namespace `output` (module_core.h).
#include "audio/module/module_core.h"

#include <cmath>
#include <new>

namespace qm::audio_module {

// Returns the one bookkeeping state every entry point and output shares; nothing in this file
// tears it down, only forgetSounds and releaseChannels empty its lists.
Core& core()
{
#ifdef _WIN32
    // Never destroyed: a process that ends without BASS_Free (ExitProcess at once on WM_CLOSE)
    // must not call into the output from this DLL's detach, after Windows has ended the mixing
    // thread.
    static Core* c = new Core;
    return *c;
#else
    // Elsewhere an ordinary function-local static, built on the first call and destroyed at exit.
    static Core c;
    return c;
#endif
}

// Handle-returning entry points cast this 0, so a zero handle always means failure; the recorded
// code stays until the next fail or succeed.
int32_t fail(int32_t code)
{
    core().error = code;
    return 0;
}

int32_t succeed()
{
    core().error = QM_AUDIO_OK;
    return 1;
}

bool ready()
{
    if (output::isOpen()) return true;
    core().error = QM_AUDIO_ERROR_INIT;
    return false;
}

// The order decides which error wins: an open output reports ALREADY even for bad arguments.
// Device -1 and any positive device pass; 0 and -2 or lower give DEVICE. The frequency bounds are
// inclusive.
int32_t initRefusal(int32_t device, uint32_t frequency)
{
    if (output::isOpen()) return QM_AUDIO_ERROR_ALREADY;
    if (device == 0 || device < -1) return QM_AUDIO_ERROR_DEVICE;
    if (frequency < MIN_MIX_FREQUENCY || frequency > MAX_MIX_FREQUENCY) return QM_AUDIO_ERROR_ILLEGAL;
    return QM_AUDIO_OK;
}

Sample* findSample(uint32_t handle)
{
    Core& m = core();
    // Sample handles are index + 1 without the channel tag, so handle 3 reads samples[2]; 0,
    // tagged handles and numbers past the list give null.
    if (handle == 0 || (handle & CHANNEL_TAG) || handle > m.samples.size()) return nullptr;
    Sample& s = m.samples[handle - 1];
    return s.live ? &s : nullptr;
}

namespace {

// Resetting the slot clears `live`, which lets playSample hand the same index and handle out
// again.
void releaseChannel(size_t index)
{
    output::releaseChannel(index);
    core().channels[index] = Channel();
}

} // namespace

void releaseChannels()
{
    Core& m = core();
    for (size_t i = 0; i < m.channels.size(); ++i)
        if (m.channels[i].live) releaseChannel(i);
    // Clearing after the loop keeps the indices the output's per-channel list uses valid while
    // each channel is released.
    m.channels.clear();
}

void forgetSounds()
{
    Core& m = core();
    // With the list emptied, sample handles start again from 1.
    m.samples.clear();
    m.sounds.clear();
    m.refused.clear();
    // The listener settings and the output level go back to their defaults.
    m.distanceFactor = m.rollOff = 1.0f;
    m.volume = 100;
}

namespace {

// The shared sound for these bytes, decoding them only the first time; bytes refused once are
// refused again at once.
std::shared_ptr<Sound> soundFor(const uint8_t* data, size_t size, bool mono)
{
    Core& m = core();
    const uint64_t hash = hashBytes(data, size);
    for (const std::shared_ptr<Sound>& s : m.sounds)
        if (s->key.matches(hash, mono, data, size)) return s;
    DecodedSound decoded;
    const bool refusedBefore = m.refused.contains(hash, size);
    // Bytes on the refused list skip decoding and fail with FORMAT at once; a fresh decode failure
    // adds them to that list.
    if (refusedBefore || !decodeVorbis(data, size, mono, decoded)) {
        if (!refusedBefore) m.refused.add(hash, size);
        m.error = QM_AUDIO_ERROR_FORMAT;
        return nullptr;
    }
    auto sound = std::make_shared<Sound>();
    sound->rate = decoded.rate;
    sound->mono = decoded.channels == 1;
    sound->output = output::makeSound(decoded, mono, m.error);
    // Here m.error keeps the code makeSound set, and nothing is cached or refused, so the same
    // bytes are decoded again on the next load.
    if (!sound->output) return nullptr;
    sound->key.hash = hash;
    sound->key.mono = sound->mono;
    sound->key.bytes.assign(data, data + size);
    m.sounds.push_back(sound);
    return sound;
}

// The live channel of this handle and its index, or null.
Channel* findChannel(uint32_t handle, size_t* index = nullptr)
{
    Core& m = core();
    if (!(handle & CHANNEL_TAG)) return nullptr;
    // Channel handles carry CHANNEL_TAG over a 1-based number, so CHANNEL_TAG | 1 is channels[0].
    const uint32_t number = handle & ~CHANNEL_TAG;
    if (number == 0 || number > m.channels.size()) return nullptr;
    Channel& c = m.channels[number - 1];
    // The index is written even when the slot is dead and null is returned.
    if (index) *index = number - 1;
    return c.live ? &c : nullptr;
}

// Plays the sample's sound on a fresh channel; finished playbacks give their place back first.
uint32_t playSample(uint32_t sampleHandle, bool positional, const QmAudioVector* position,
                    const QmAudioVector* velocity)
{
    Core& m = core();
    Sample* sample = findSample(sampleHandle);
    if (!sample) return uint32_t(fail(QM_AUDIO_ERROR_HANDLE));
    uint32_t playing = 0;
    // Counts this sample's playbacks still sounding; those the output reports finished are
    // released first, so they do not count against the limit.
    for (size_t i = 0; i < m.channels.size(); ++i) {
        const Channel& c = m.channels[i];
        if (!c.live || c.sample != sampleHandle) continue;
        if (output::finished(i, c)) releaseChannel(i);
        else ++playing;
    }
    // With maxPlaybacks 2 and two still sounding, the play fails with NOCHAN.
    if (playing >= sample->maxPlaybacks) return uint32_t(fail(QM_AUDIO_ERROR_NOCHAN));
    output::commitChanges();
    size_t index = 0;
    while (index < m.channels.size() && m.channels[index].live) ++index;
    if (index == m.channels.size()) m.channels.emplace_back();
    Channel& c = m.channels[index];
    c.sample = sampleHandle;
    // 3D only when the 3D play was asked for a sample loaded with the 3D flag; the output may
    // still clear it.
    c.is3D = positional && (sample->flags & QM_AUDIO_SAMPLE_3D);
    c.looping = (sample->flags & QM_AUDIO_SAMPLE_LOOP) != 0;
    c.frequency = sample->sound->rate;
    c.volume = 100;
    c.pan = 0;
    if (position) c.position = *position;
    if (velocity) c.velocity = *velocity;
    if (!output::startChannel(index, c, *sample)) {
        // The slot goes back to its default, dead state; an appended slot stays in the list, free
        // for the next play.
        c = Channel();
        return uint32_t(fail(QM_AUDIO_ERROR_NOCHAN));
    }
    c.live = true;
    succeed();
    // Index 2 gives the handle CHANNEL_TAG | 3.
    return CHANNEL_TAG | uint32_t(index + 1);
}

// BASS_Start and BASS_Stop: the whole output resumes or pauses, where the device can.
int32_t pauseOutput(bool pause)
{
    if (!ready()) return 0;
    output::commitChanges();
    output::setPaused(pause);
    return succeed();
}

} // namespace

} // namespace qm::audio_module

using namespace qm::audio_module;

QM_EXPORT int32_t BASS_ErrorGetCode(void)
{
    // Reading the code does not reset it; it is the last one any entry point recorded.
    return core().error;
}

QM_EXPORT int32_t BASS_Free(void)
{
    if (!ready()) return 0;
    output::close();
    return succeed();
}

QM_EXPORT int32_t BASS_SetVolume(uint32_t volume)
{
    Core& m = core();
    if (!ready()) return 0;
    // A level over 100 is refused; 0..100 are taken as they stand.
    if (volume > 100) return fail(QM_AUDIO_ERROR_ILLEGAL);
    output::commitChanges();
    const uint32_t previous = m.volume;
    m.volume = volume;
    // The earlier level goes along so the output can skip the work when nothing changed.
    output::volumeChanged(previous);
    return succeed();
}

QM_EXPORT int32_t BASS_GetVolume(void)
{
    // -1 signals failure here because 0 is a valid level.
    if (!ready()) return -1;
    succeed();
    return int32_t(core().volume);
}

QM_EXPORT int32_t BASS_Start(void)
{
    return pauseOutput(false);
}

QM_EXPORT int32_t BASS_Stop(void)
{
    return pauseOutput(true);
}

QM_EXPORT uint32_t BASS_SampleLoad(int32_t memory, const void* file, uint64_t offset,
                                   uint32_t length, uint32_t maxPlaybacks, uint32_t flags)
{
    Core& m = core();
    if (!ready()) return 0;
    // maxPlaybacks must lie in 1..65535, and the file pointer must not be null.
    if (!file || maxPlaybacks < 1 || maxPlaybacks > 65535) return uint32_t(fail(QM_AUDIO_ERROR_ILLEGAL));
    output::commitChanges();
    std::shared_ptr<Sound> sound;
    try {
        std::vector<uint8_t> fromFile;
        const uint8_t* data = nullptr;
        size_t size = 0;
        // sampleBytes points `data` either into the caller's memory or into `fromFile`, which
        // lives only inside this block; soundFor copies what it keeps.
        if (const int32_t error = sampleBytes(memory, file, offset, length, fromFile, data, size))
            return uint32_t(fail(error));
        // The 3D flag is what asks for a mono sound.
        sound = soundFor(data, size, (flags & QM_AUDIO_SAMPLE_3D) != 0);
    } catch (const std::bad_alloc&) {
        return uint32_t(fail(QM_AUDIO_ERROR_MEMORY));
    }
    // soundFor has already recorded why.
    if (!sound) return 0;
    Sample sample;
    sample.sound = std::move(sound);
    sample.maxPlaybacks = maxPlaybacks;
    sample.flags = flags;
    sample.live = true;
    m.samples.push_back(std::move(sample));
    succeed();
    // The new size is the new handle; loading the same bytes twice gives two handles sharing one
    // Sound.
    return uint32_t(m.samples.size());
}

QM_EXPORT uint32_t BASS_SamplePlay(uint32_t sample)
{
    if (!ready()) return 0;
    return playSample(sample, false, nullptr, nullptr);
}

// The unnamed middle vector is accepted and ignored.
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
    size_t index = 0;
    Channel* c = findChannel(channel, &index);
    if (!c) return fail(QM_AUDIO_ERROR_HANDLE);
    // Each KEEP value leaves that attribute alone. Frequency and volume reach the output only when
    // they actually change; pan is reported on every call.
    if (frequency != QM_AUDIO_KEEP_FREQUENCY) {
        // The asked frequency is converted against the sample's decoded rate.
        const uint32_t f = channelFrequency(frequency, findSample(c->sample)->sound->rate);
        if (f != c->frequency) {
            c->frequency = f;
            output::attributeChanged(index, *c, output::FREQUENCY);
        }
    }
    if (volume != QM_AUDIO_KEEP_VOLUME) {
        const uint32_t v = channelVolume(volume);
        if (v != c->volume) {
            c->volume = v;
            output::attributeChanged(index, *c, output::VOLUME);
        }
    }
    if (pan != QM_AUDIO_KEEP_PAN) {
        c->pan = channelPan(pan);
        output::attributeChanged(index, *c, output::PAN);
    }
    return succeed();
}

QM_EXPORT int32_t BASS_ChannelSet3DPosition(uint32_t channel, const QmAudioVector* position,
                                            const QmAudioVector*, const QmAudioVector* velocity)
{
    if (!ready()) return 0;
    Channel* c = findChannel(channel);
    if (!c) return fail(QM_AUDIO_ERROR_HANDLE);
    // Only a channel that plays in 3D takes a position; others fail with ILLEGAL.
    if (!c->is3D) return fail(QM_AUDIO_ERROR_ILLEGAL);
    if (position) c->position = *position;
    if (velocity) c->velocity = *velocity;
    // Nothing reaches the output until BASS_Apply3D.
    c->dirty = true;
    return succeed();
}

QM_EXPORT void BASS_Apply3D(void)
{
    Core& m = core();
    if (!ready()) return;
    // Only channels marked since the last apply are placed, then one commit hands every change
    // over together.
    for (size_t i = 0; i < m.channels.size(); ++i) {
        Channel& c = m.channels[i];
        if (!c.live || !c.dirty) continue;
        c.dirty = false;
        output::place(i, c);
    }
    output::commitChanges();
    succeed();
}

QM_EXPORT int32_t BASS_Set3DFactors(float distance, float rollOff, float doppler)
{
    Core& m = core();
    if (!ready()) return 0;
    // Non-finite values are refused before anything changes.
    if (!std::isfinite(distance) || !std::isfinite(rollOff) || !std::isfinite(doppler))
        return fail(QM_AUDIO_ERROR_ILLEGAL);
    output::commitChanges();
    // A distance of 0 or less, or a negative roll-off, keeps the stored value; the output receives
    // the raw arguments and skips the negative ones itself.
    if (distance > 0) m.distanceFactor = distance;
    if (rollOff >= 0) m.rollOff = rollOff;
    output::setFactors(rollOff, doppler);
    // The new distance scale reaches the positions at the next BASS_Apply3D.
    for (Channel& c : m.channels)
        if (c.live && c.is3D) c.dirty = true;
    return succeed();
}
