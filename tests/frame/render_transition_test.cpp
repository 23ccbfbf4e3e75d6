// quillmark-render on the default artwork with a seed whose shot cycle reaches a scene change:
// the trace shows the transition running for two seconds, and the frames show the captured
// picture of the old shot leaving the screen over the new one.
#include "tests/support/image_magick.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
using namespace qm::test;

std::string binary(const char* name)
{
    const char* dir = std::getenv("QM_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/bin/" + name;
}

int run(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>>run.err").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct TransitionState {
    int effect = -1;
    bool active = false;
    double elapsed = -1;
};

// "transition":{"effect":e,"active":b,"elapsed":t} of every line, in frame order.
std::vector<TransitionState> transitions(const std::string& traceFile)
{
    std::vector<TransitionState> states;
    const std::string text = readText(traceFile);
    size_t at = 0;
    while ((at = text.find("\"transition\":{", at)) != std::string::npos) {
        TransitionState s;
        char active[8] = {};
        if (std::sscanf(text.c_str() + at, "\"transition\":{\"effect\":%d,\"active\":%5[a-z],\"elapsed\":%lf", &s.effect,
                        active, &s.elapsed) == 3)
            s.active = std::string(active) == "true";
        states.push_back(s);
        ++at;
    }
    return states;
}

int firstActive(const std::vector<TransitionState>& states)
{
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].active) return int(i) + 1;   // frames count from 1
    return -1;
}

std::string frameFile(int n)
{
    char name[48];
    std::snprintf(name, sizeof name, "shots/frame-%04d.png", n);
    return name;
}

// Share of near-black pixels: the live scene has few (tyres, wings).
double blackShare(const std::vector<uint8_t>& rgb)
{
    size_t black = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) black += rgb[i] < 10 && rgb[i + 1] < 10 && rgb[i + 2] < 10;
    return double(black) / double(rgb.size() / 3);
}

// Mean absolute difference of two pictures of the same size, 0 to 255.
double difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.empty() || a.size() != b.size()) return -1;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

// At 160 x 120 the window is smaller than the 532 x 532 the capture square needs: the capture
// takes what the window holds, and the effect draws that over the whole screen. The old picture is
// told from the new shot by likeness: the first transition frame looks like the frame before the
// cut, and the likeness goes as the picture leaves. No black block comes with it.
TEST(RenderTransition, CapturedPictureLeavesOverTwoSeconds)
{
    ScratchFolder folder;
    ASSERT_EQ(run(binary("quillmark-mkdata") + " data.rar"), 0) << readText("run.err");
    ASSERT_EQ(run(binary("quillmark-render") + " --seed 4 --dt 0.2 --frames 300 --size 160x120 --out shots --trace t.jsonl"), 0)
        << readText("run.err");
    const auto states = transitions("t.jsonl");
    ASSERT_EQ(states.size(), 300u);
    const int start = firstActive(states);
    ASSERT_GT(start, 1) << "no transition within 60 s at seed 4";
    ASSERT_LE(start + 9, 300);
    // 0.2 s frames: elapsed 0.2 .. 1.8 over 9 drawn frames, then cleared at 2 s.
    for (int k = 0; k < 9; ++k) {
        const TransitionState& s = states[size_t(start - 1 + k)];
        EXPECT_TRUE(s.active) << "frame " << start + k;
        EXPECT_NEAR(s.elapsed, 0.2 * (k + 1), 1e-4) << "frame " << start + k;
        EXPECT_EQ(s.effect, states[size_t(start - 1)].effect);
    }
    const int last = start + 9;
    EXPECT_FALSE(states[size_t(last - 1)].active);
    EXPECT_EQ(states[size_t(last - 1)].elapsed, 0.0);

    const auto before = imageMagickPixels(frameFile(start - 1), "rgb");
    const auto first = imageMagickPixels(frameFile(start), "rgb");
    const auto halfWay = imageMagickPixels(frameFile(start + 4), "rgb");
    const auto after = imageMagickPixels(frameFile(last), "rgb");
    ASSERT_FALSE(before.empty() || first.empty() || halfWay.empty() || after.empty());
    const double firstToBefore = difference(first, before);
    EXPECT_LT(firstToBefore, 0.6 * difference(first, after)) << "the captured picture covers the first frame";
    EXPECT_GT(difference(halfWay, before), firstToBefore) << "on its way out half way through";
    EXPECT_GT(difference(after, before), 2.0 * firstToBefore) << "only the new shot is left";
    EXPECT_LT(blackShare(first), blackShare(before) + 0.05) << "no black block beside the captured picture";
    EXPECT_LT(blackShare(halfWay), blackShare(before) + 0.05) << "no black block beside the captured picture";
}

} // namespace
