/*
 * Brings the audio module up and down around a saver run. Binding tries the chosen folder, then
 * the program's own. startAudio records the output volume and mutes before starting the music and
 * the engines, and applyAudioVolume later sets the user's volume. shutdownAudio puts the recorded
 * volume back, then stops, frees and unloads the module. The run state sits in a function-local
 * static that resetAudioStartup clears.
 */
#include "host/audio_startup.h"
#include "assets/asset_stream.h"
#include "audio/audio_device.h"
#include "cars/car.h"
#include "host/settings.h"
#include "platform/process.h"

#include <cstdio>

#include <string>

namespace qm {
namespace {

constexpr int32_t AUDIO_DEVICE = 1;
constexpr uint32_t AUDIO_FREQUENCY = 44100;
constexpr float DISTANCE_FACTOR = 0.0035f;
constexpr float ROLL_OFF_FACTOR = 1.0f;
constexpr float DOPPLER_FACTOR = 1.0f;
constexpr const char* MUSIC_MEMBER = "music.ogg";

struct AudioRun {
    // -1 means no volume has been saved; shutdownAudio restores only values of 0 or more.
    int32_t savedVolume = -1;
    uint32_t musicSample = 0;
    uint32_t musicChannel = 0;
};

AudioRun& audioRun()
{
    static AudioRun run;
    return run;
}

void setUpOutput()
{
    audioDevice().start();
    audioDevice().set3DFactors(DISTANCE_FACTOR, ROLL_OFF_FACTOR, DOPPLER_FACTOR);
}

void startMusic()
{
    AssetStream member;
    member.fetch(MUSIC_MEMBER);
    AudioRun& run = audioRun();
    // The music is looping with a single playback and no 3D flag, so it plays without a position.
    run.musicSample = audioDevice().sampleLoad(true, member.data(), 0, member.size(), 1, QM_AUDIO_SAMPLE_LOOP);
    member.release();
    run.musicChannel = audioDevice().samplePlay(run.musicSample);
}

} // namespace

bool bindAudio(const char* folder, void* window)
{
    const std::string chosen = folder ? folder : "";
    const std::string own = platform::executableFolder();
    // The chosen folder is tried only when it is non-empty. The own folder is tried only when it
    // differs, so one folder is never loaded twice.
    bool loaded = !chosen.empty() && audioDevice().load(chosen);
    if (!loaded && !own.empty() && own != chosen) loaded = audioDevice().load(own);
    if (!loaded) {
        // Sound is the one optional part: the saver runs on without it, and says why once.
        std::string where = chosen;
        // Example: with no chosen folder and an own folder of "/opt/q", the line names only
        // "/opt/q"; with both, they are joined by " or ".
        if (!own.empty() && own != chosen) where += (where.empty() ? "" : " or ") + own;
        std::fprintf(stderr, "quillmark: no usable audio module bass.so in %s; running without sound\n",
                     where.c_str());
        return false;
    }
    // A failed initialisation still returns true, because the result reports only whether the
    // module was loaded.
    if (audioDevice().init(AUDIO_DEVICE, AUDIO_FREQUENCY, QM_AUDIO_INIT_3D, window)) setUpOutput();
    return true;
}

bool bindLoopbackAudio(const char* folder, uint32_t frequency)
{
    if (!audioDevice().load(folder ? folder : "")) return false;
    if (!audioDevice().initLoopback(frequency)) {
        // The module is unloaded again, so a failed loopback start leaves nothing loaded.
        audioDevice().unload();
        return false;
    }
    setUpOutput();
    return true;
}

void startAudio()
{
    AudioDevice& audio = audioDevice();
    // The volume is saved before muting, so shutdown restores the level from before the run.
    audioRun().savedVolume = audio.getVolume();
    audio.setVolume(0);
    if (settings().enableMusic) startMusic();
    if (settings().enableSFX)
        for (Car& car : cars()) car.engine.start();
}

void applyAudioVolume()
{
    audioDevice().setVolume(settings().volume);
}

void shutdownAudio()
{
    AudioDevice& audio = audioDevice();
    // A run that ends while loading never saved a volume: nothing to put back.
    if (audioRun().savedVolume >= 0) audio.setVolume(uint32_t(audioRun().savedVolume));
    audio.stop();
    audio.free();
    audio.unload();
    // The state is cleared so that a later run starts with no saved volume.
    resetAudioStartup();
}

void resetAudioStartup()
{
    audioRun() = AudioRun();
}

} // namespace qm
