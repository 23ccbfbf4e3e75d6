// The binding of the audio module: a missing module, a module without one of its entry points,
// and the saver's own reaction to a missing module (the module beside the program, or a silent run
// after one line on standard error).
#include "audio/audio_device.h"
#include "host/audio_startup.h"
#include "tests/audio/audio_test_support.h"
#include "tests/support/config_home.h"
#include "tests/support/image_magick.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"
#include "tools/rar_writer/rar_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
using namespace qm;
using namespace qm::test;

std::string binaryDir()
{
    const char* dir = std::getenv("QM_BINARY_DIR");
    return dir ? dir : ".";
}

std::string fakeModule(const char* name)
{
    return binaryDir() + "/tests/fake-audio/" + name;
}

class AudioBindingTest : public ::testing::Test {
protected:
    void TearDown() override { resetAudioDevice(); }
};

TEST_F(AudioBindingTest, MissingModuleLeavesEveryCallFailingHarmlessly)
{
    TempFolder empty("qm-audio");
    AudioDevice& audio = audioDevice();
    EXPECT_FALSE(audio.load(empty.path()));
    EXPECT_FALSE(audio.bound());
    EXPECT_FALSE(bindAudio(empty.path().c_str(), nullptr));
    EXPECT_FALSE(audio.init(1, 44100, QM_AUDIO_INIT_3D, nullptr));
    EXPECT_EQ(audio.getVolume(), -1);
    EXPECT_EQ(audio.sampleLoad(true, "x", 0, 1, 1, 12), 0u);
    EXPECT_EQ(audio.samplePlay3D(1, nullptr, nullptr, nullptr), 0u);
    EXPECT_FALSE(audio.channelSetAttributes(1, 44100, 20, QM_AUDIO_KEEP_PAN));
    audio.apply3D();
    EXPECT_FALSE(audio.renderLoopback(nullptr, 0));
    // The start-up and shutdown steps run through without a module.
    startAudio();
    applyAudioVolume();
    shutdownAudio();
}

TEST_F(AudioBindingTest, ModuleLackingAnEntryPointCountsAsMissing)
{
    AudioDevice& audio = audioDevice();
    ASSERT_TRUE(audio.loadFile(fakeModule("complete.so")));
    EXPECT_TRUE(audio.bound());
    EXPECT_EQ(audio.getVolume(), 77);
    EXPECT_EQ(audio.errorGetCode(), 42);
    EXPECT_FALSE(audio.initLoopback(44100));   // ours, not one of the 15: optional
    EXPECT_FALSE(audio.loadFile(fakeModule("incomplete.so")));
    EXPECT_FALSE(audio.bound());
    EXPECT_EQ(audio.getVolume(), -1);
    // Not a shared library at all.
    TempFolder folder("qm-audio");
    writeText(folder.file("bass.so"), "not an ELF file");
    EXPECT_FALSE(audio.load(folder.path()));
    EXPECT_TRUE(audio.load(binaryDir() + "/bin"));
}

// The saver with "Path" pointing at a folder: its exit code and standard error, or -1 while it
// is still running after `seconds` (it is then ended with SIGTERM).
struct SaverRun {
    int exitCode = -1;
    std::string errors;
};

SaverRun runSaverWithPath(const std::string& folder, double seconds,
                          const std::string& program = binaryDir() + "/bin/quillmark")
{
    ConfigHome home;
    writeText(home.settingsFile(), "Windows Registry Editor Version 5.00\r\n\r\n"
                                   "[HKEY_CURRENT_USER\\Software\\Brimholt\\Quillmark]\r\n"
                                   "\"Path\"=\"" + folder + "\"\r\n");
    const std::string errors = folder + "/saver.err";
    SaverRun result;
    const pid_t child = fork();
    if (child == 0) {
        if (!freopen(errors.c_str(), "w", stderr)) _exit(99);
        execl(program.c_str(), "quillmark", "/s", static_cast<char*>(nullptr));
        _exit(98);
    }
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(child, SIGTERM);
            waitpid(child, &status, 0);
            result.exitCode = -1;
            result.errors = readText(errors);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    result.errors = readText(errors);
    return result;
}

// A "Path" folder without a usable module (a user's own artwork) is no reason to end the run:
// the module beside the program serves, and with none anywhere the saver runs silent after one
// line on standard error. Either way the run goes on until it is told to end.
TEST_F(AudioBindingTest, SaverWithoutAModuleInPathRunsOn)
{
    TempFolder folder("qm-audio");
    // An archive with the loading picture is there (the saver checks for it and shows the
    // picture before it binds the module).
    const std::vector<uint8_t> picture = convertImage("-size 64x16 xc:white", folder.file("load.jpg"));
    ASSERT_FALSE(picture.empty());
    std::string error;
    ASSERT_TRUE(writeRarArchive(folder.file("data.rar"), {{"textures\\load.jpg", picture}},
                                RarWriterOptions(), &error)) << error;
    TempFolder alone("qm-alone");
    const std::string copy = alone.file("quillmark");
    std::filesystem::copy_file(binaryDir() + "/bin/quillmark", copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    struct Case {
        const char* name;
        const char* moduleInPath;   // fake module copied into "Path", or null
        std::string program;
        bool silent;
    };
    const Case cases[] = {
        {"none in Path, one beside the program", nullptr, binaryDir() + "/bin/quillmark", false},
        {"an incomplete one in Path, one beside the program", "incomplete.so", binaryDir() + "/bin/quillmark", false},
        {"none anywhere", nullptr, copy, true},
        {"an incomplete one in Path, none beside the program", "incomplete.so", copy, true},
        {"a complete one in Path", "complete.so", copy, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder.file("bass.so"));
        if (c.moduleInPath) std::filesystem::copy_file(fakeModule(c.moduleInPath), folder.file("bass.so"));
        const SaverRun run = runSaverWithPath(folder.path(), 3.0, c.program);
        EXPECT_EQ(run.exitCode, -1) << "the run goes on until it is told to end\n" << run.errors;
        if (c.silent) {
            EXPECT_NE(run.errors.find("no usable audio module bass.so in " + folder.path()), std::string::npos)
                << run.errors;
            EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        } else {
            EXPECT_EQ(run.errors.find("audio module"), std::string::npos) << run.errors;
        }
    }
}

} // namespace
