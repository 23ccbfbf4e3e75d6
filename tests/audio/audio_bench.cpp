// Sound benchmarks (label benchmark; figures printed, nothing asserted about speed):
//  - quillmark-render start-up on the default artwork with and without --audio (54 engine
//    samples and the music loaded and started), median of 3 runs each;
//  - the CPU time of the 18 engine updates of one frame through the module on the loopback
//    device (attribute, position and apply calls; OpenAL's mixer does not run here), and the same
//    updates with no module bound (the mix arithmetic alone);
//  - loading the 54 engine samples: the first of each sound decodes, the rest share it;
//  - quillmark-render start-up and peak memory with --audio on the default artwork against the
//    same artwork with three 30-minute engine loops (each refused at once, and only once).
#include "audio/audio_device.h"
#include "cars/engine_sound.h"
#include "tests/audio/audio_test_support.h"
#include "tests/support/scratch_folder.h"
#include "tools/mkdata/artwork.h"
#include "tools/mkdata/data_set.h"
#include "tools/mkdata/sound_artwork.h"
#include "tools/rar_writer/rar_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
using namespace qm;
using namespace qm::test;
using Clock = std::chrono::steady_clock;

std::string binaryDir()
{
    const char* dir = std::getenv("QM_BINARY_DIR");
    return dir ? dir : ".";
}

double threadCpuMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The start-up time quillmark-render prints, in milliseconds; -1 when it failed.
double renderStartUp(const std::string& extra)
{
    const std::string command = binaryDir() + "/bin/quillmark-render --frames 0 --size 64x48 " + extra + " 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    if (!out) return -1;
    char line[256];
    double ms = -1;
    while (fgets(line, sizeof line, out))
        if (std::sscanf(line, "start-up: %lf ms", &ms) == 1) break;
    while (fgets(line, sizeof line, out)) {}
    return pclose(out) == 0 ? ms : -1;
}

TEST(AudioBench, StartUpWithAndWithoutSound)
{
    ScratchFolder folder;
    ASSERT_EQ(std::system((binaryDir() + "/bin/quillmark-mkdata data.rar").c_str()), 0);
    std::vector<double> silent, sound;
    for (int i = 0; i < 3; ++i) {
        silent.push_back(renderStartUp(""));
        sound.push_back(renderStartUp("--audio start.wav"));
    }
    std::printf("quillmark-render start-up, default artwork, median of 3: without sound %.1f ms, "
                "with 54 engine samples and the music %.1f ms (+%.1f ms)\n",
                median(silent), median(sound), median(sound) - median(silent));
}

struct RenderRun {
    double startUpMs = -1;
    double peakMegabytes = -1;
};

// quillmark-render in the current folder as a child of its own: the start-up it prints and the
// peak resident memory the system reports for it.
RenderRun measuredRender(const std::string& arguments)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const std::string command = "exec " + binaryDir() + "/bin/quillmark-render " + arguments + " 2>/dev/null";
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    FILE* out = fdopen(pipeEnds[0], "r");
    RenderRun run;
    char line[256];
    while (out && fgets(line, sizeof line, out)) std::sscanf(line, "start-up: %lf ms", &run.startUpMs);
    if (out) fclose(out);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    run.peakMegabytes = double(usage.ru_maxrss) / 1024.0;
    return run;
}

TEST(AudioBench, StartUpWithHostileThirtyMinuteEngineLoops)
{
    ScratchFolder folder;
    // The default artwork, and the same with the three engine loops 30 minutes long (8 kHz keeps
    // this benchmark's own encoding short; the module's limit is in seconds).
    const DataSet set = buildDataSet();
    std::vector<RarEntry> hostile = set.members();
    const std::map<std::string, double> pitch = {{"low.ogg", 90.0}, {"med.ogg", 150.0}, {"max.ogg", 230.0}};
    for (RarEntry& e : hostile)
        if (pitch.count(e.name)) e.data = sineOgg(pitch.at(e.name), 8000, 1800.0, 0.3f);
    RarWriterOptions solid;
    solid.solid = true;
    std::string error;
    ASSERT_TRUE(writeRarArchive("default.rar", set.members(), solid, &error)) << error;
    ASSERT_TRUE(writeRarArchive("hostile.rar", hostile, solid, &error)) << error;
    const char* arguments = "--frames 1 --size 320x240 --audio run.wav";
    std::vector<double> startUp[2], peak[2];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 2; ++k) {
            std::remove("data.rar");
            ASSERT_EQ(symlink(k ? "hostile.rar" : "default.rar", "data.rar"), 0);
            const RenderRun run = measuredRender(arguments);
            ASSERT_GE(run.startUpMs, 0.0) << (k ? "hostile" : "default");
            startUp[k].push_back(run.startUpMs);
            peak[k].push_back(run.peakMegabytes);
        }
    std::printf("quillmark-render --audio start-up, median of 3: default artwork %.1f ms, peak %.1f MB; "
                "three 30-minute engine loops %.1f ms, peak %.1f MB\n",
                median(startUp[0]), median(peak[0]), median(startUp[1]), median(peak[1]));
}

struct Engines {
    std::vector<EngineSound> cars = std::vector<EngineSound>(18);
    std::vector<Vec3> positions, tangents;
    Engines()
    {
        for (int i = 0; i < 18; ++i) {
            const float a = 0.35f * float(i);
            positions.push_back(Vec3(60 * std::cos(a), 60 * std::sin(a), 0.3f));
            tangents.push_back(Vec3(-4 * std::sin(a), 4 * std::cos(a), 0));
        }
    }
    double cpuPerFrame = 0;   // mean thread CPU time of the last measurement, microseconds
    double frameMicroseconds(int frames)
    {
        ListenerPose camera;
        camera.eye = Vec3(10, -90, 3);
        std::vector<double> per;
        const double cpuStart = threadCpuMicroseconds();
        for (int f = 0; f < frames; ++f) {
            camera.eye.x += 0.01f;
            const auto start = Clock::now();
            for (int i = 0; i < 18; ++i) cars[size_t(i)].update(positions[size_t(i)], tangents[size_t(i)] * (1.0f + 0.001f * float(f % 200)), camera);
            per.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        cpuPerFrame = (threadCpuMicroseconds() - cpuStart) / frames;
        return median(per);
    }
};

TEST(AudioBench, EighteenEngineUpdatesPerFrame)
{
    DataSet set;
    addSoundArtwork(set);
    std::map<std::string, std::vector<uint8_t>> member;
    for (const RarEntry& e : set.members()) member[e.name] = e.data;

    Engines unbound;
    const double mathOnly = unbound.frameMicroseconds(20000);

    ASSERT_TRUE(audioDevice().loadFile(builtAudioModule()));
    ASSERT_TRUE(audioDevice().initLoopback(44100));
    audioDevice().set3DFactors(0.0035f, 1.0f, 1.0f);
    Engines engines;
    const char* names[3] = {"low.ogg", "med.ogg", "max.ogg"};
    std::vector<double> loads;
    for (EngineSound& e : engines.cars)
        for (int k = 0; k < 3; ++k) {
            const std::vector<uint8_t>& bytes = member[names[k]];
            const auto start = Clock::now();
            e.samples[k] = audioDevice().sampleLoad(true, bytes.data(), 0, uint32_t(bytes.size()), 1, 12);
            loads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            ASSERT_NE(e.samples[k], 0u);
        }
    double first = loads[0] + loads[1] + loads[2], rest = 0;
    for (size_t i = 3; i < loads.size(); ++i) rest += loads[i];
    for (EngineSound& e : engines.cars) e.start();
    const double withModule = engines.frameMicroseconds(20000);
    std::vector<int16_t> mix(735 * 2);
    const auto mixStart = Clock::now();
    for (int f = 0; f < 600; ++f) audioDevice().renderLoopback(mix.data(), 735);
    const double mixMs = std::chrono::duration<double, std::milli>(Clock::now() - mixStart).count() / 600;
    std::printf("engine samples: first three (decoded) %.2f ms, the other 51 (shared) %.2f ms in all\n", first, rest);
    std::printf("18 engine updates per frame, median of 20000 frames: %.2f us through the module "
                "(54 attribute, 54 position and 18 apply calls), %.2f us without a module; "
                "mean thread CPU time %.2f us and %.2f us\n",
                withModule, mathOnly, engines.cpuPerFrame, unbound.cpuPerFrame);
    std::printf("OpenAL Soft loopback mix of one 60 Hz frame (735 sample frames, 54 engine channels): %.3f ms\n", mixMs);
    audioDevice().free();
    resetAudioDevice();
}

} // namespace
