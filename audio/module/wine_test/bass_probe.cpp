// bass_probe.exe: drives bass.dll the way the saver does, through LoadLibrary and the 15 entry
// points looked up by name, for the tests under Wine (wine_audio_test.sh records what it plays).
//
//   bass_probe exports BASS.DLL              the DLL exports exactly the 15 entry points
//   bass_probe no-device BASS.DLL            BASS_Init fails cleanly and so does every later call
//   bass_probe contract BASS.DLL TONE.OGG    argument, handle and playback-count rules on a device
//   bass_probe play BASS.DLL TONE.OGG CASE MS  plays the tone as CASE for MS milliseconds
//   bass_probe bench BASS.DLL TONE.OGG       times the engine updates of one frame (18 cars)
//
// Exit code 0 when every check held, 1 otherwise (each failed check is printed), 2 for bad usage,
// 3 when no output device could be opened (play and contract need one).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "audio/audio_module_api.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int failures = 0;

void check(bool ok, const char* what)
{
    if (ok) return;
    std::printf("FAILED: %s\n", what);
    ++failures;
}

struct Bass {
    HMODULE library = nullptr;
    QmBassErrorGetCode errorGetCode = nullptr;
    QmBassInit init = nullptr;
    QmBassFree free = nullptr;
    QmBassSetVolume setVolume = nullptr;
    QmBassStart start = nullptr;
    QmBassStop stop = nullptr;
    QmBassGetVolume getVolume = nullptr;
    QmBassSampleLoad sampleLoad = nullptr;
    QmBassSamplePlay3D samplePlay3D = nullptr;
    QmBassSamplePlay samplePlay = nullptr;
    QmBassChannelGetAttributes getAttributes = nullptr;
    QmBassChannelSetAttributes setAttributes = nullptr;
    QmBassChannelSet3DPosition set3DPosition = nullptr;
    QmBassApply3D apply3D = nullptr;
    QmBassSet3DFactors set3DFactors = nullptr;

    // Loads the DLL and looks up every entry point, in the binding's order.
    bool load(const char* path)
    {
        library = LoadLibraryA(path);
        if (!library) {
            std::printf("FAILED: LoadLibrary(%s): error %lu\n", path, GetLastError());
            return false;
        }
        void** slots[] = {
            reinterpret_cast<void**>(&errorGetCode), reinterpret_cast<void**>(&init),
            reinterpret_cast<void**>(&free), reinterpret_cast<void**>(&setVolume),
            reinterpret_cast<void**>(&start), reinterpret_cast<void**>(&stop),
            reinterpret_cast<void**>(&getVolume), reinterpret_cast<void**>(&sampleLoad),
            reinterpret_cast<void**>(&samplePlay3D), reinterpret_cast<void**>(&samplePlay),
            reinterpret_cast<void**>(&getAttributes), reinterpret_cast<void**>(&setAttributes),
            reinterpret_cast<void**>(&set3DPosition), reinterpret_cast<void**>(&apply3D),
            reinterpret_cast<void**>(&set3DFactors)};
        const char* names[] = {QM_AUDIO_ENTRY_POINT_NAMES};
        static_assert(sizeof names / sizeof names[0] == 15);
        bool ok = true;
        for (size_t i = 0; i < 15; ++i) {
            FARPROC p = GetProcAddress(library, names[i]);
            std::memcpy(slots[i], &p, sizeof p);
            if (!p) {
                std::printf("FAILED: %s is not exported\n", names[i]);
                ok = false;
            }
        }
        return ok;
    }
};

// The names in the DLL's export directory.
std::vector<std::string> exportedNames(HMODULE library)
{
    std::vector<std::string> names;
    const auto* base = reinterpret_cast<const uint8_t*>(library);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (!dir.VirtualAddress) return names;
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const auto* nameRvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        names.emplace_back(reinterpret_cast<const char*>(base + nameRvas[i]));
    return names;
}

std::vector<uint8_t> readFile(const char* path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path, "rb");
    if (!f) return bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(f);
    return bytes;
}

int exportsMode(const char* dll)
{
    Bass bass;
    if (!bass.load(dll)) return 1;
    const std::vector<std::string> names = exportedNames(bass.library);
    check(names.size() == 15, "exactly 15 names exported");
    for (const std::string& n : names) {
        const char* expected[] = {QM_AUDIO_ENTRY_POINT_NAMES};
        bool known = false;
        for (const char* e : expected) known = known || n == e;
        if (!known) std::printf("FAILED: unexpected export %s\n", n.c_str());
        failures += known ? 0 : 1;
    }
    FreeLibrary(bass.library);
    return failures ? 1 : 0;
}

// Without any output device every call fails harmlessly, before and after the failed BASS_Init.
int noDeviceMode(const char* dll)
{
    Bass bass;
    if (!bass.load(dll)) return 1;
    const uint8_t junk[16] = {};
    QmAudioVector at{0, 0, 1};
    for (int attempt = 0; attempt < 2; ++attempt) {
        check(bass.init(1, 44100, QM_AUDIO_INIT_3D, GetDesktopWindow(), nullptr) == 0, "BASS_Init fails");
        check(bass.errorGetCode() == QM_AUDIO_ERROR_DEVICE, "the error is 'no device'");
        check(bass.start() == 0 && bass.errorGetCode() == QM_AUDIO_ERROR_INIT, "BASS_Start fails");
        check(bass.set3DFactors(0.0035f, 1.0f, 1.0f) == 0, "BASS_Set3DFactors fails");
        check(bass.getVolume() == -1, "BASS_GetVolume gives -1");
        check(bass.setVolume(0) == 0, "BASS_SetVolume fails");
        check(bass.sampleLoad(1, junk, 0, sizeof junk, 1, QM_AUDIO_SAMPLE_LOOP) == 0, "BASS_SampleLoad fails");
        check(bass.samplePlay(1) == 0, "BASS_SamplePlay fails");
        check(bass.samplePlay3D(1, &at, nullptr, nullptr) == 0, "BASS_SamplePlay3D fails");
        uint32_t f = 7;
        check(bass.getAttributes(0x80000001u, &f, nullptr, nullptr) == 0 && f == 7, "BASS_ChannelGetAttributes fails");
        check(bass.setAttributes(0x80000001u, 22050, 20, QM_AUDIO_KEEP_PAN) == 0, "BASS_ChannelSetAttributes fails");
        check(bass.set3DPosition(0x80000001u, &at, nullptr, nullptr) == 0, "BASS_ChannelSet3DPosition fails");
        bass.apply3D();
        check(bass.stop() == 0, "BASS_Stop fails");
        check(bass.free() == 0 && bass.errorGetCode() == QM_AUDIO_ERROR_INIT, "BASS_Free fails");
    }
    check(FreeLibrary(bass.library) != 0, "FreeLibrary");
    std::printf("no device: %s\n", failures ? "failed" : "every call failed cleanly");
    return failures ? 1 : 0;
}

bool initOnDevice(Bass& bass)
{
    if (bass.init(1, 44100, QM_AUDIO_INIT_3D, GetDesktopWindow(), nullptr)) return true;
    std::printf("no output device (error %d)\n", bass.errorGetCode());
    return false;
}

// The rules that need an open device: handles, ranges, counts, shared sounds, pause.
int contractMode(const char* dll, const char* ogg)
{
    Bass bass;
    if (!bass.load(dll)) return 1;
    const std::vector<uint8_t> tone = readFile(ogg);
    if (tone.empty()) {
        std::printf("cannot read %s\n", ogg);
        return 2;
    }
    if (!initOnDevice(bass)) return 3;
    check(bass.init(1, 44100, QM_AUDIO_INIT_3D, nullptr, nullptr) == 0 &&
              bass.errorGetCode() == QM_AUDIO_ERROR_ALREADY, "a second BASS_Init fails");
    check(bass.start() == 1, "BASS_Start");
    check(bass.set3DFactors(0.0035f, 1.0f, 1.0f) == 1, "BASS_Set3DFactors");
    check(bass.getVolume() == 100, "the output level starts at 100");
    check(bass.setVolume(101) == 0 && bass.errorGetCode() == QM_AUDIO_ERROR_ILLEGAL, "volume 101 refused");
    check(bass.setVolume(40) == 1 && bass.getVolume() == 40, "volume 40 kept");

    const uint32_t size = uint32_t(tone.size());
    // Bad data and arguments.
    std::vector<uint8_t> broken(tone.begin(), tone.begin() + tone.size() / 3);
    std::memset(broken.data(), 'x', 4);
    check(bass.sampleLoad(1, broken.data(), 0, uint32_t(broken.size()), 1, 0) == 0 &&
              bass.errorGetCode() == QM_AUDIO_ERROR_FORMAT, "data that is not OGG refused");
    check(bass.sampleLoad(1, tone.data(), 0, size, 0, 0) == 0 &&
              bass.errorGetCode() == QM_AUDIO_ERROR_ILLEGAL, "0 playbacks refused");
    check(bass.sampleLoad(1, tone.data(), 0, 0, 1, 0) == 0, "empty memory refused");
    check(bass.sampleLoad(0, "C:\\no\\such\\file.ogg", 0, 0, 1, 0) == 0 &&
              bass.errorGetCode() == QM_AUDIO_ERROR_FORMAT, "missing file refused");

    // One sample from memory, one from the file: identical bytes, each with its own count.
    const uint32_t fromMemory = bass.sampleLoad(1, tone.data(), 0, size, 2, QM_AUDIO_SAMPLE_LOOP | QM_AUDIO_SAMPLE_3D);
    const uint32_t fromFile = bass.sampleLoad(0, ogg, 0, 0, 1, QM_AUDIO_SAMPLE_LOOP | QM_AUDIO_SAMPLE_3D);
    check(fromMemory != 0 && fromFile != 0 && fromMemory != fromFile, "samples from memory and file");
    QmAudioVector ahead{0, 0, 2};
    const uint32_t a = bass.samplePlay3D(fromMemory, &ahead, nullptr, nullptr);
    const uint32_t b = bass.samplePlay3D(fromMemory, nullptr, nullptr, nullptr);
    check(a && b && a != b, "two playbacks of a two-playback sample");
    check(bass.samplePlay3D(fromMemory, nullptr, nullptr, nullptr) == 0 &&
              bass.errorGetCode() == QM_AUDIO_ERROR_NOCHAN, "a third playback refused");
    const uint32_t c = bass.samplePlay3D(fromFile, &ahead, nullptr, nullptr);
    check(c != 0, "the file's sample plays beside the shared sound");
    check(bass.samplePlay3D(fromFile, &ahead, nullptr, nullptr) == 0, "its second playback refused");

    uint32_t frequency = 0, volume = 0;
    int32_t pan = 9;
    check(bass.getAttributes(a, &frequency, &volume, &pan) == 1 && frequency == 22050 && volume == 100 && pan == 0,
          "a channel starts at the sample's rate, full volume, centred");
    check(bass.setAttributes(a, 44100, 20, QM_AUDIO_KEEP_PAN) == 1, "attributes set");
    check(bass.getAttributes(a, &frequency, &volume, &pan) == 1 && frequency == 44100 && volume == 20 && pan == 0,
          "attributes read back");
    check(bass.setAttributes(a, 5000000, 300, -400) == 1 && bass.getAttributes(a, &frequency, &volume, &pan) == 1 &&
              frequency == 1000000 && volume == 100 && pan == -100, "attributes clamped");
    check(bass.setAttributes(a, 0, QM_AUDIO_KEEP_VOLUME, QM_AUDIO_KEEP_PAN) == 1 &&
              bass.getAttributes(a, &frequency, &volume, nullptr) == 1 && frequency == 22050 && volume == 100,
          "rate 0 goes back to the sample's own");
    QmAudioVector right{3, 0, 1}, moving{10, 0, 0};
    check(bass.set3DPosition(a, &right, nullptr, &moving) == 1, "3D position set");
    bass.apply3D();
    check(bass.errorGetCode() == QM_AUDIO_OK, "BASS_Apply3D");
    check(bass.set3DPosition(fromMemory, &right, nullptr, nullptr) == 0 &&
              bass.errorGetCode() == QM_AUDIO_ERROR_HANDLE, "a sample handle is no channel");
    check(bass.getAttributes(0x80000077u, &frequency, nullptr, nullptr) == 0 &&
              bass.errorGetCode() == QM_AUDIO_ERROR_HANDLE, "unknown channel");

    // A plain playback of a stereo-capable plain sample takes pan, and no 3D position.
    const uint32_t plain = bass.sampleLoad(1, tone.data(), 0, size, 1, QM_AUDIO_SAMPLE_LOOP);
    const uint32_t p = bass.samplePlay(plain);
    check(plain && p, "plain sample plays");
    check(bass.setAttributes(p, QM_AUDIO_KEEP_FREQUENCY, 50, 60) == 1 &&
              bass.getAttributes(p, nullptr, nullptr, &pan) == 1 && pan == 60, "pan kept");
    check(bass.set3DPosition(p, &right, nullptr, nullptr) == 0 &&
              bass.errorGetCode() == QM_AUDIO_ERROR_ILLEGAL, "a plain channel has no 3D position");

    // A sample without the loop flag ends by itself and gives its playback back.
    const uint32_t once = bass.sampleLoad(1, tone.data(), 0, size, 1, 0);
    check(bass.samplePlay(once) != 0, "a one-shot plays");
    check(bass.samplePlay(once) == 0 && bass.errorGetCode() == QM_AUDIO_ERROR_NOCHAN,
          "while it plays its one playback is taken");
    // The tone lasts one second; the mixer may lag behind on a loaded machine.
    Sleep(1000);
    uint32_t again = 0;
    for (int wait = 0; wait < 60 && !again; ++wait) {
        Sleep(100);
        again = bass.samplePlay(once);
    }
    check(again != 0, "after it ended it plays again");

    check(bass.stop() == 1 && bass.stop() == 1, "BASS_Stop, twice");
    check(bass.start() == 1, "BASS_Start after BASS_Stop");
    check(bass.set3DFactors(-1, -1, -1) == 1, "negative factors leave all alone");
    check(bass.set3DFactors(1.0f / 0.0f, 1, 1) == 0 && bass.errorGetCode() == QM_AUDIO_ERROR_ILLEGAL,
          "an infinite factor refused");
    check(bass.free() == 1, "BASS_Free");
    check(bass.getVolume() == -1 && bass.samplePlay(plain) == 0, "nothing works after BASS_Free");
    // A second session on the same DLL starts afresh.
    check(initOnDevice(bass) && bass.getVolume() == 100 && bass.samplePlay(plain) == 0, "second session");
    check(bass.free() == 1, "second BASS_Free");
    check(FreeLibrary(bass.library) != 0, "FreeLibrary");
    std::printf("contract: %d failed checks\n", failures);
    return failures ? 1 : 0;
}

// Plays the tone for `ms` milliseconds as the saver's engines do (a looping 3D sample, rate and
// volume through the attributes, position through BASS_Apply3D), varied by `which`:
//   base: ahead, own rate, full volume        rate: twice the rate
//   quiet: channel volume 25                  master: output level 50
//   far: the saver's distance factor (0.0035 m a unit), 4 m ahead, so a quarter of the level
//   right / left: one metre to that side      music: a plain looping sample (the music's way)
int playMode(const char* dll, const char* ogg, const std::string& which, int ms)
{
    Bass bass;
    if (!bass.load(dll)) return 1;
    const std::vector<uint8_t> tone = readFile(ogg);
    if (tone.empty()) return 2;
    if (!initOnDevice(bass)) return 3;
    bass.start();
    const bool distant = which == "far";
    bass.set3DFactors(distant ? 0.0035f : 1.0f, 1.0f, 1.0f);
    const bool music = which == "music";
    const uint32_t sample = bass.sampleLoad(1, tone.data(), 0, uint32_t(tone.size()), 1,
                                            QM_AUDIO_SAMPLE_LOOP | (music ? 0 : QM_AUDIO_SAMPLE_3D));
    check(sample != 0, "sample loaded");
    QmAudioVector at{0, 0, 1};
    if (distant) at = {0, 0, 4.0f / 0.0035f};
    if (which == "right") at = {1, 0, 0.01f};
    if (which == "left") at = {-1, 0, 0.01f};
    const uint32_t channel = music ? bass.samplePlay(sample) : bass.samplePlay3D(sample, nullptr, nullptr, nullptr);
    check(channel != 0, "channel playing");
    uint32_t base = 0;
    bass.getAttributes(channel, &base, nullptr, nullptr);
    const int32_t rate = which == "rate" ? int32_t(base * 2) : int32_t(base);
    const int32_t volume = which == "quiet" ? 25 : 100;
    check(bass.setAttributes(channel, rate, volume, QM_AUDIO_KEEP_PAN) == 1, "attributes");
    if (!music) check(bass.set3DPosition(channel, &at, nullptr, nullptr) == 1, "position");
    bass.apply3D();
    check(bass.setVolume(which == "master" ? 50 : 100) == 1, "output level");
    Sleep(DWORD(ms));
    check(bass.stop() == 1, "BASS_Stop");
    check(bass.free() == 1, "BASS_Free");
    FreeLibrary(bass.library);
    std::printf("played %s at %d Hz for %d ms\n", which.c_str(), rate, ms);
    return failures ? 1 : 0;
}

// CPU time of the calling thread (kernel and user), in microseconds.
double threadCpuMicros()
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    auto ticks = [](FILETIME t) { return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime); };
    return (ticks(kernel) + ticks(user)) / 10.0;
}

// The per-frame work of the saver's 18 engines: for each car three attribute changes, three
// position changes and one apply, on 54 looping 3D channels (three decoded sounds shared by all,
// as the default artwork's cars share their recordings). Prints the median and 95th percentile
// of the frame's wall time over 3000 frames and the thread's mean CPU time a frame (the wall time
// also holds waits for Wine's mixing thread, which takes the buffers' locks while it mixes).
int benchMode(const char* dll, const char* ogg)
{
    Bass bass;
    if (!bass.load(dll)) return 1;
    const std::vector<uint8_t> tone = readFile(ogg);
    if (tone.empty()) return 2;
    if (!initOnDevice(bass)) return 3;
    bass.start();
    bass.set3DFactors(0.0035f, 1.0f, 1.0f);
    constexpr int CARS = 18;
    uint32_t channels[CARS][3] = {};
    uint32_t base[CARS][3] = {};
    for (int car = 0; car < CARS; ++car)
        for (int k = 0; k < 3; ++k) {
            const uint32_t sample = bass.sampleLoad(1, tone.data(), 0, uint32_t(tone.size()), 1,
                                                    QM_AUDIO_SAMPLE_LOOP | QM_AUDIO_SAMPLE_3D);
            QmAudioVector at{0, 0, 0};
            channels[car][k] = bass.samplePlay3D(sample, &at, nullptr, nullptr);
            bass.getAttributes(channels[car][k], &base[car][k], nullptr, nullptr);
            check(channels[car][k] != 0, "engine channel");
        }
    bass.setVolume(0);   // measured, not heard
    LARGE_INTEGER frequency, t0, t1;
    QueryPerformanceFrequency(&frequency);
    constexpr int FRAMES = 3000;
    std::vector<double> micros;
    micros.reserve(FRAMES);
    const double cpuBefore = threadCpuMicros();
    for (int frame = 0; frame < FRAMES; ++frame) {
        QueryPerformanceCounter(&t0);
        for (int car = 0; car < CARS; ++car) {
            const float phase = float(frame) * 0.01f + float(car);
            const int v = int(600.0f + 500.0f * std::sin(phase));
            for (int k = 0; k < 3; ++k)
                bass.setAttributes(channels[car][k], int32_t(base[car][k]) + v * 20, (v / 5 + k * 7) % 21, QM_AUDIO_KEEP_PAN);
            QmAudioVector position{std::cos(phase) * 400.0f, 10.0f, std::sin(phase) * 400.0f};
            QmAudioVector velocity{3.0f, 0.0f, 1.0f};
            for (int k = 0; k < 3; ++k) bass.set3DPosition(channels[car][k], &position, nullptr, &velocity);
            bass.apply3D();
        }
        QueryPerformanceCounter(&t1);
        micros.push_back(double(t1.QuadPart - t0.QuadPart) * 1e6 / double(frequency.QuadPart));
    }
    const double cpuPerFrame = (threadCpuMicros() - cpuBefore) / FRAMES;
    std::sort(micros.begin(), micros.end());
    std::printf("18 engine updates of one frame through bass.dll (54 attribute, 54 position, 18 apply "
                "calls), %d frames: wall median %.1f us, p95 %.1f us; thread CPU time %.1f us a frame\n",
                FRAMES, micros[FRAMES / 2], micros[FRAMES * 95 / 100], cpuPerFrame);
    bass.stop();
    bass.free();
    FreeLibrary(bass.library);
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "exports" && argc == 3) return exportsMode(argv[2]);
    if (mode == "no-device" && argc == 3) return noDeviceMode(argv[2]);
    if (mode == "contract" && argc == 4) return contractMode(argv[2], argv[3]);
    if (mode == "bench" && argc == 4) return benchMode(argv[2], argv[3]);
    if (mode == "play" && argc == 6) return playMode(argv[2], argv[3], argv[4], std::atoi(argv[5]));
    std::fprintf(stderr, "usage: bass_probe exports|no-device BASS.DLL | contract BASS.DLL OGG | play BASS.DLL OGG CASE MS | bench BASS.DLL OGG\n");
    return 2;
}
