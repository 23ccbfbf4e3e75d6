/*
 * Binds the audio module's exported functions at run time. loadFile opens the library and looks up
 * every required entry point, marking the device bound only when all were found; it also looks up
 * two optional loopback functions. Each wrapper then forwards to its entry point while bound and
 * returns a failure value otherwise, so callers need no check of their own. One process-wide
 * instance is reached through audioDevice.
 */
#include "audio/audio_device.h"

namespace qm {
namespace {

template <typename F>
void lookUp(const platform::SharedLibrary& library, const char* name, F& entry, int& found)
{
    // A missing symbol leaves the field null and the count unchanged; the caller compares the
    // count with the expected total.
    entry = reinterpret_cast<F>(library.symbol(name));
    if (entry) ++found;
}

} // namespace

bool AudioDevice::load(const std::string& folder)
{
    return loadFile(folder + AUDIO_MODULE_FILE + platform::SHARED_LIBRARY_SUFFIX);
}

bool AudioDevice::loadFile(const std::string& path)
{
    // Unloading first means a failed load leaves nothing bound, not even the previous module.
    unload();
    if (!library_.load(path.c_str())) return false;
    static const char* const NAMES[AUDIO_ENTRY_POINT_COUNT] = {QM_AUDIO_ENTRY_POINT_NAMES};
    AudioEntryPoints e;
    int found = 0;
    // Each index pairs a name in NAMES with the field it fills, so the order of that list decides
    // which symbol lands in which field.
    lookUp(library_, NAMES[0], e.errorGetCode, found);
    lookUp(library_, NAMES[1], e.init, found);
    lookUp(library_, NAMES[2], e.free, found);
    lookUp(library_, NAMES[3], e.setVolume, found);
    lookUp(library_, NAMES[4], e.start, found);
    lookUp(library_, NAMES[5], e.stop, found);
    lookUp(library_, NAMES[6], e.getVolume, found);
    lookUp(library_, NAMES[7], e.sampleLoad, found);
    lookUp(library_, NAMES[8], e.samplePlay3D, found);
    lookUp(library_, NAMES[9], e.samplePlay, found);
    lookUp(library_, NAMES[10], e.channelGetAttributes, found);
    lookUp(library_, NAMES[11], e.channelSetAttributes, found);
    lookUp(library_, NAMES[12], e.channelSet3DPosition, found);
    lookUp(library_, NAMES[13], e.apply3D, found);
    lookUp(library_, NAMES[14], e.set3DFactors, found);
    // Calling a missing entry point would crash: an incomplete module is no module.
    if (found != AUDIO_ENTRY_POINT_COUNT) {
        library_.unload();
        return false;
    }
    // entry_ is written only once all were found, so a partial set never becomes callable.
    entry_ = e;
    // The loopback functions are optional: they are not counted, and they may stay null while
    // bound_ is true.
    initLoopback_ = reinterpret_cast<QmAudioInitLoopback>(library_.symbol(QM_AUDIO_INIT_LOOPBACK_NAME));
    renderLoopback_ = reinterpret_cast<QmAudioRenderLoopback>(library_.symbol(QM_AUDIO_RENDER_LOOPBACK_NAME));
    bound_ = true;
    return true;
}

void AudioDevice::unload()
{
    library_.unload();
    entry_ = AudioEntryPoints();
    initLoopback_ = nullptr;
    renderLoopback_ = nullptr;
    bound_ = false;
}

bool AudioDevice::initLoopback(uint32_t frequency)
{
    // Checks the pointer, not bound_, so a bound module without loopback support still returns
    // false.
    return initLoopback_ && initLoopback_(frequency);
}

bool AudioDevice::renderLoopback(int16_t* out, uint32_t frames)
{
    return renderLoopback_ && renderLoopback_(out, frames);
}

int32_t AudioDevice::errorGetCode()
{
    // Unbound, this reports an initialization error instead of calling through a null pointer.
    return bound_ ? entry_.errorGetCode() : QM_AUDIO_ERROR_INIT;
}

bool AudioDevice::init(int32_t device, uint32_t frequency, uint32_t flags, void* window)
{
    return bound_ && entry_.init(device, frequency, flags, window, nullptr);
}

bool AudioDevice::free()
{
    return bound_ && entry_.free();
}

bool AudioDevice::setVolume(uint32_t volume)
{
    return bound_ && entry_.setVolume(volume);
}

bool AudioDevice::start()
{
    return bound_ && entry_.start();
}

bool AudioDevice::stop()
{
    return bound_ && entry_.stop();
}

int32_t AudioDevice::getVolume()
{
    return bound_ ? entry_.getVolume() : -1;
}

uint32_t AudioDevice::sampleLoad(bool memory, const void* file, uint64_t offset, uint32_t length,
                                 uint32_t maxPlaybacks, uint32_t flags)
{
    return bound_ ? entry_.sampleLoad(memory ? 1 : 0, file, offset, length, maxPlaybacks, flags) : 0;
}

uint32_t AudioDevice::samplePlay3D(uint32_t sample, const QmAudioVector* position,
                                   const QmAudioVector* orientation, const QmAudioVector* velocity)
{
    return bound_ ? entry_.samplePlay3D(sample, position, orientation, velocity) : 0;
}

uint32_t AudioDevice::samplePlay(uint32_t sample)
{
    return bound_ ? entry_.samplePlay(sample) : 0;
}

bool AudioDevice::channelGetAttributes(uint32_t channel, uint32_t* frequency, uint32_t* volume, int32_t* pan)
{
    return bound_ && entry_.channelGetAttributes(channel, frequency, volume, pan);
}

bool AudioDevice::channelSetAttributes(uint32_t channel, int32_t frequency, int32_t volume, int32_t pan)
{
    return bound_ && entry_.channelSetAttributes(channel, frequency, volume, pan);
}

bool AudioDevice::channelSet3DPosition(uint32_t channel, const QmAudioVector* position,
                                       const QmAudioVector* orientation, const QmAudioVector* velocity)
{
    return bound_ && entry_.channelSet3DPosition(channel, position, orientation, velocity);
}

void AudioDevice::apply3D()
{
    if (bound_) entry_.apply3D();
}

bool AudioDevice::set3DFactors(float distance, float rollOff, float doppler)
{
    return bound_ && entry_.set3DFactors(distance, rollOff, doppler);
}

AudioDevice& audioDevice()
{
    // Created on first use and kept for the whole process; every caller shares its binding.
    static AudioDevice device;
    return device;
}

void resetAudioDevice()
{
    // Unloading leaves the instance in place but unbound, so later calls fail until load is called
    // again.
    audioDevice().unload();
}

} // namespace qm
