// Scene files read into keyframe tracks, their preparation and their sampling.
#include "assets/asset_stream.h"
#include "camera/keyframe_track.h"
#include "render/quat.h"
#include "tests/camera/camera_test_support.h"
#include "tests/support/data_rar.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <cmath>
#include <string>

namespace qm {
namespace {


// Loads the text through a byte copy in an AssetStream. Parsing tests pass false so that fields
// such as gradients stay exactly as read, and sampling tests let prepare() run.
KeyframeTrack trackFrom(const std::string& text, bool prepare = true)
{
    AssetStream stream;
    test::adoptCopy(stream, test::bytesOf(text));
    KeyframeTrack track;
    track.load(stream);
    if (prepare) track.prepare();
    return track;
}

// Formats one keyframe block with extra lines placed just before "end". %g prints whole floats
// without decimals, so time 6 and position (10, 0, 0) become "time 6" and "position V(10 0 0)".
// snprintf cuts anything past 255 characters, so callers keep extra short.
std::string block(float time, Vec3 p, const std::string& extra = "")
{
    char text[256];
    std::snprintf(text, sizeof text, "keyframe\ntime %g\nposition V(%g %g %g)\n%send\n", time, p.x, p.y,
                  p.z, extra.c_str());
    return text;
}

const Quat IDENTITY(0, 0, 0, 1);
// S45 is sin(45°) ≈ 0.70710677, which equals cos(45°). That makes TURN_90_Z = (0, 0, sin 45°, cos
// 45°) a 90° turn about z in the x, y, z, w order that IDENTITY's trailing 1 shows.
const float S45 = std::sin(float(M_PI) / 4.0f);
const Quat TURN_90_Z(0, 0, S45, S45);

// Covers a header line before the first "keyframe" being skipped, leading blanks before a keyword,
// a CRLF line ending, "freeze" marking a key, and number forms such as 1.5e1 = 15 and +.5 = 0.5.
TEST(SceneFile, HeaderIsIgnoredAndFieldsAreRead)
{
    // prepare is skipped so the fields compared are the parsed values and nothing derived.
    const KeyframeTrack track = trackFrom(
        "Camera scene: chase, written by hand\n"
        "keyframe\n"
        "  time 0\n"
        "position V(1 -2 3.5)\r\n"
        "quaternion Q(0 0 0.70710677 0.70710677)\n"
        "end\n"
        "keyframe\n"
        "freeze\n"
        "time 12.5\n"
        "position V(1.5e1 -2 +.5)\n"
        "end\n"
        "ENDKEYS\n", false);
    ASSERT_EQ(track.size(), 2u);
    const Keyframe& a = track.keyframes()[0];
    const Keyframe& b = track.keyframes()[1];
    EXPECT_EQ(a.time, 0.0f);
    EXPECT_FALSE(a.frozen);
    EXPECT_VEC_NEAR(a.position, Vec3(1, -2, 3.5f), 0);
    EXPECT_QUAT_NEAR(a.orientation, Quat(0, 0, 0.70710677f, 0.70710677f), 0);
    EXPECT_EQ(b.time, 12.5f);
    EXPECT_TRUE(b.frozen);
    EXPECT_VEC_NEAR(b.position, Vec3(15, -2, 0.5f), 0);
    EXPECT_QUAT_NEAR(b.orientation, Quat(0, 0, 0, 0), 0) << "no quaternion line: construction value";
    // Keys without a position line keep a zero position, just as b kept a zero quaternion.
    const KeyframeTrack noPosition = trackFrom("keyframe\ntime 1\nend\nkeyframe\ntime 2\nend\n", false);
    ASSERT_EQ(noPosition.size(), 2u);
    EXPECT_VEC_NEAR(noPosition.keyframes()[0].position, Vec3(0, 0, 0), 0);
}

TEST(SceneFile, KeywordsAreCaseSensitiveAndEndkeysInsideABlockIsIgnored)
{
    const KeyframeTrack track = trackFrom(
        "keyframe\n"
        "time 0\n"
        "END\n"                       // not "end": the block goes on
        "ENDKEYS\n"                   // inside a block: an ignored line
        "position V(1 2 3)\n"
        "Time 7\n"
        "end\n"
        "keyframe\n"
        "time 5\n"
        "end of the second key\n"     // begins with "end": closes
        "ENDKEYS\n"
        "keyframe\n"
        "time 9\n"
        "end\n", false);
    // Only two keys survive. The first block runs past "END" and the in-block "ENDKEYS" up to its
    // lowercase "end", and the top-level ENDKEYS stops reading before the time-9 key.
    ASSERT_EQ(track.size(), 2u);
    EXPECT_EQ(track.keyframes()[0].time, 0.0f);
    EXPECT_VEC_NEAR(track.keyframes()[0].position, Vec3(1, 2, 3), 0);
    // "Time 7" did not match the lowercase keyword, so the first key keeps time 0.
    EXPECT_EQ(track.keyframes()[1].time, 5.0f);
}

TEST(SceneFile, TheStreamEndStopsReadingAndDropsAnUnfinishedKey)
{
    // keys is the number of keyframes expected after loading and preparing the given text.
    struct Case {
        const char* what;
        const char* text;
        size_t keys;
    } cases[] = {
        {"no ENDKEYS", "keyframe\ntime 0\nend\nkeyframe\ntime 4\nend\n", 2},
        {"cut inside a block", "keyframe\ntime 0\nend\nkeyframe\ntime 4\nposition V(1 2 3)\n", 1},
        {"last end without a line feed", "keyframe\ntime 0\nend\nkeyframe\ntime 4\nend", 2},
        {"keyframe as the last line", "keyframe\ntime 0\nend\nkeyframe", 1},
        {"ENDKEYS without a line feed", "keyframe\ntime 0\nend\nENDKEYS", 1},
        {"empty", "", 0},
        {"only blanks and carriage returns", "   \r\n\r\n  \n", 0},
    };
    // Each case goes through the default trackFrom, so prepare also runs on short or empty tracks
    // and must not disturb the count.
    for (const Case& c : cases) {
        const KeyframeTrack track = trackFrom(c.text);
        EXPECT_EQ(track.size(), c.keys) << c.what;
    }
}

// A hostile scene of 100,000 keyframes: the track keeps what a camera move can use and stops
// reading there (start-up time and memory stay small, and so does each frame's sampling walk).
TEST(SceneFile, KeyframesBeyondTheLimitAreNotRead)
{
    std::string text;
    // Key i sits at time i and x = i, so a key's index can be read back from its time.
    for (int i = 0; i < 100000; ++i) text += block(float(i), Vec3(float(i), 0, 0));
    text += "ENDKEYS\n";
    KeyframeTrack track = trackFrom(text);
    ASSERT_EQ(track.size(), MAX_KEYFRAMES);
    // Because time equals index, the last kept key has time MAX_KEYFRAMES - 1, which shows the
    // track keeps the earliest keys in file order.
    EXPECT_EQ(track.keyframes().back().time, float(MAX_KEYFRAMES - 1)) << "the first keys, in file order";
    // MAX_KEYFRAMES - 1.5 falls inside the last segment, between times MAX_KEYFRAMES - 2 and
    // MAX_KEYFRAMES - 1, so the move is still running. At MAX_KEYFRAMES it lies past the last kept
    // key and is over.
    EXPECT_FALSE(track.sample(float(MAX_KEYFRAMES) - 1.5f).ended);
    EXPECT_TRUE(track.sample(float(MAX_KEYFRAMES)).ended);
    // Exactly the limit is read whole.
    std::string exact;
    // These blocks have no ENDKEYS, so reading ends at the stream end with every block complete.
    for (size_t i = 0; i < MAX_KEYFRAMES; ++i) exact += block(float(i), Vec3(0, 0, 0));
    EXPECT_EQ(trackFrom(exact).size(), MAX_KEYFRAMES);
}

TEST(SceneFile, LinesThatDoNotMatchTheirPatternChangeNothing)
{
    // time and position are what the single key must hold after its one line is read; zero means
    // the line was not taken.
    struct Case {
        const char* line;
        float time;
        Vec3 position;
    } cases[] = {
        {"time 12 and some words", 12, {0, 0, 0}},
        {"time\t-3.25e1", -32.5f, {0, 0, 0}},
        {"time abc", 0, {0, 0, 0}},
        {"timer 3", 0, {0, 0, 0}},
        {"time nan", 0, {0, 0, 0}},
        {"time inf", 0, {0, 0, 0}},
        {"time 1e99", 0, {0, 0, 0}},
        {"time 0x10", 0, {0, 0, 0}},   // the number is 0; "x10" is text after the pattern
        {"position V(1 2)", 0, {0, 0, 0}},
        {"position V(1 2 3", 0, {0, 0, 0}},
        {"position (1 2 3)", 0, {0, 0, 0}},
        {"position V(1 2 3 )", 0, {0, 0, 0}},
        {"positionV(4 5 6)", 0, {4, 5, 6}},
        {"position V( 4\t5   6)", 0, {4, 5, 6}},
        {"position V(-.5 7. 1E2)", 0, {-0.5f, 7, 100}},
    };
    for (const auto& c : cases) {
        // The case line is wrapped into a one-key block and left unprepared.
        const KeyframeTrack track = trackFrom("keyframe\n" + std::string(c.line) + "\nend\n", false);
        ASSERT_EQ(track.size(), 1u) << c.line;
        EXPECT_EQ(track.keyframes()[0].time, c.time) << c.line;
        EXPECT_VEC_NEAR(track.keyframes()[0].position, c.position, 0) << c.line;
    }
    // "3" followed by 300 zeros is 3e300, far past float range. Only a finite time is required, so
    // the test does not fix which value is kept.
    const KeyframeTrack longLine = trackFrom("keyframe\ntime 3" + std::string(300, '0') + "\nend\n", false);
    ASSERT_EQ(longLine.size(), 1u);
    EXPECT_TRUE(std::isfinite(longLine.keyframes()[0].time));
}

// With positions p0 (0,0,0), p1 (10,0,0) and p2 (10,10,0), the first gradient is p1 - p0 =
// (10,0,0), the middle one is (p2 - p0) / 2 = (5,5,0), and the last is p2 - p1 = (0,10,0). The
// 6-second spacing plays no part.
TEST(KeyframeTrack, GradientsAreHalfTheNeighbourDifferenceWithOneSidedEnds)
{
    // A "gradient" line is read and then replaced.
    const KeyframeTrack track = trackFrom(block(0, {0, 0, 0}, "gradient V(99 99 99)\n") +
                                          block(6, {10, 0, 0}, "gradient V(-4 -4 -4)\n") + block(12, {10, 10, 0}));
    ASSERT_EQ(track.size(), 3u);
    EXPECT_VEC_NEAR(track.keyframes()[0].gradient, Vec3(10, 0, 0), 0);
    EXPECT_VEC_NEAR(track.keyframes()[1].gradient, Vec3(5, 5, 0), 0);
    EXPECT_VEC_NEAR(track.keyframes()[2].gradient, Vec3(0, 10, 0), 0);
    // The same keys without gradient lines must sample identically, which shows the read gradients
    // had no effect after prepare.
    const KeyframeTrack plain = trackFrom(block(0, {0, 0, 0}) + block(6, {10, 0, 0}) + block(12, {10, 10, 0}));
    for (float t = 0; t < 12; t += 0.7f)
        EXPECT_VEC_NEAR(track.sample(t).position, plain.sample(t).position, 0) << t;
}

TEST(KeyframeTrack, TwoKeysGiveTheStraightLineAndThePlainSlerp)
{
    const std::string q0 = "quaternion Q(0 0 0 1)\n";
    const std::string q1 = "quaternion Q(0 0 0.70710677 0.70710677)\n";
    // Keys 12 seconds apart with a position change of (10, -10, 0) get that change itself as both
    // gradients, so gradients are per segment rather than per second.
    const KeyframeTrack track = trackFrom(block(6, {2, 4, 8}, q0) + block(18, {12, -6, 8}, q1));
    EXPECT_VEC_NEAR(track.keyframes()[0].gradient, Vec3(10, -10, 0), 0);
    EXPECT_VEC_NEAR(track.keyframes()[1].gradient, Vec3(10, -10, 0), 0);
    // u runs over eighths from 0 to 0.875 and maps to time 6 + 12u. For example, u = 0.5 gives t =
    // 12, where the expected position is (7, -1, 8) and the orientation is the halfway slerp, a
    // 45° turn about z.
    for (float u = 0; u < 1.0f; u += 0.125f) {
        const KeyframeSample s = track.sample(6 + 12 * u);
        EXPECT_FALSE(s.ended) << u;
        EXPECT_VEC_NEAR(s.position, Vec3(2 + 10 * u, 4 - 10 * u, 8), 1e-5f) << u;
        EXPECT_QUAT_NEAR(s.orientation, slerp(IDENTITY, TURN_90_Z, u), 1e-5f) << u;
    }
}

TEST(KeyframeTrack, SamplingAtBeforeAndAfterTheKeyTimes)
{
    const std::string qa = "quaternion Q(0 0 0 1)\n";
    const std::string qb = "quaternion Q(0 0 0.70710677 0.70710677)\n";
    const std::string qc = "quaternion Q(0.5 0.5 0.5 0.5)\n";
    const KeyframeTrack track = trackFrom(block(3, {0, 0, 0}, qa) + block(9, {10, 0, 0}, qb) + block(15, {10, 10, 0}, qc));
    const Keyframe& first = track.keyframes()[0];
    const Keyframe& middle = track.keyframes()[1];
    const Keyframe& last = track.keyframes()[2];
    struct Case {
        float time;
        const Keyframe& expected;
        bool ended;
    } cases[] = {
        {3, first, false},      // u = 0 of the first segment
        {9, middle, false},     // u = 0 of the segment it starts
        {15, last, true},       // the last key's time: over
        {40, last, true},
        {0, last, true},        // before the first key: the last key, over
        {-1, last, true},
        {NAN, last, true},
    };
    for (const Case& c : cases) {
        const KeyframeSample s = track.sample(c.time);
        EXPECT_EQ(s.ended, c.ended) << c.time;
        EXPECT_VEC_NEAR(s.position, c.expected.position, 1e-6f) << c.time;
        EXPECT_QUAT_NEAR(s.orientation, c.expected.orientation, 1e-6f) << c.time;
    }
}

// The orientation curve is C1 at the inner keys: the rate of turn just before and just after a
// key agree, which the control points from the neighbours are for.
TEST(KeyframeTrack, OrientationTurnsSmoothlyThroughInnerKeys)
{
    const KeyframeTrack track = trackFrom(block(0, {0, 0, 0}, "quaternion Q(0 0 0 1)\n") +
                                          block(6, {1, 0, 0}, "quaternion Q(0 0 0.38268343 0.92387953)\n") +
                                          block(12, {2, 0, 0}, "quaternion Q(0.5 0.5 0.5 0.5)\n") +
                                          block(18, {3, 0, 0}, "quaternion Q(0 0.70710677 0 0.70710677)\n"));
    // h = 0.01 s gives one-sided difference quotients on each side of an inner key. They must
    // agree per component within 2e-3, which a kink in the orientation curve would break.
    const float h = 0.01f;
    for (float key : {6.0f, 12.0f}) {
        const Quat before = track.sample(key - h).orientation;
        const Quat at = track.sample(key).orientation;
        const Quat after = track.sample(key + h).orientation;
        const float left[4] = {at.x - before.x, at.y - before.y, at.z - before.z, at.w - before.w};
        const float right[4] = {after.x - at.x, after.y - at.y, after.z - at.z, after.w - at.w};
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(left[i] / h, right[i] / h, 2e-3f) << key << " component " << i;
    }
}

TEST(KeyframeTrack, TracksWithFewerThanTwoKeysAreNeverPrepared)
{
    // With a single key, prepare has nothing to do, so the read gradient (1, 2, 3) is kept and
    // usable() reports false.
    KeyframeTrack one = trackFrom(block(0, {4, 5, 6}, "gradient V(1 2 3)\n"));
    EXPECT_FALSE(one.usable());
    EXPECT_VEC_NEAR(one.keyframes()[0].gradient, Vec3(1, 2, 3), 0) << "prepare left it alone";
    // Sampling a one-key track returns that key's position and reports the move over.
    const KeyframeSample s = one.sample(0);
    EXPECT_TRUE(s.ended);
    EXPECT_VEC_NEAR(s.position, Vec3(4, 5, 6), 0);
    // The header line and ENDKEYS leave zero keys; only the ended flag is checked then.
    const KeyframeTrack none = trackFrom("header only\nENDKEYS\n");
    EXPECT_FALSE(none.usable());
    EXPECT_TRUE(none.sample(0).ended);
}

// Times that do not increase leave segments that hold no time: sampling finds no pair there and
// reports the move over, in a bounded walk.
TEST(KeyframeTrack, TimesThatDoNotIncreaseNeverHang)
{
    // Both keys sit at time 5, so the only segment is empty and no sample time falls inside it.
    const KeyframeTrack equal = trackFrom(block(5, {0, 0, 0}) + block(5, {1, 0, 0}));
    for (float t : {0.0f, 5.0f, 6.0f}) EXPECT_TRUE(equal.sample(t).ended) << t;
    // Times 20, 10, 0 make every segment run backwards. No time is held, and the returned position
    // must still be finite.
    const KeyframeTrack backwards = trackFrom(block(20, {0, 0, 0}) + block(10, {1, 0, 0}) + block(0, {2, 0, 0}));
    for (float t = -5; t < 30; t += 0.5f) {
        const KeyframeSample s = backwards.sample(t);
        EXPECT_TRUE(s.ended) << t;
        EXPECT_TRUE(std::isfinite(s.position.x)) << t;
    }
    // Times 0, 10, 5, 20: segment (0, 10) holds 2, segment (10, 5) holds nothing, and (5, 20)
    // holds 12. Sampling has to keep looking past the empty pair rather than stop at it.
    const KeyframeTrack dip = trackFrom(block(0, {0, 0, 0}) + block(10, {1, 0, 0}) + block(5, {2, 0, 0}) + block(20, {3, 0, 0}));
    EXPECT_FALSE(dip.sample(2).ended);
    EXPECT_FALSE(dip.sample(12).ended) << "the pair (5, 20) holds 12";
    EXPECT_TRUE(dip.sample(25).ended);
}

TEST(SceneTracks, SeventeenMembersAreReadInOrderAndMissingOnesStayEmpty)
{
    test::ScratchFolder folder;
    std::vector<RarEntry> entries;
    // Scene 11 is left out of the archive. Scene i gets i % 3 + 2 keys at times 0, 6, 12, …; for
    // example, i = 5 gives k = 0..3, so four keys.
    for (int i = 0; i < SCENE_COUNT; ++i) {
        if (i == 11) continue;
        std::string text = "scene " + std::to_string(i) + "\n";
        // Key k sits at (i, k, 0), so after prepare the first gradient is p1 - p0 = (0, 1, 0) in
        // every scene.
        for (int k = 0; k <= i % 3 + 1; ++k) text += block(float(6 * k), {float(i), float(k), 0});
        entries.push_back({"scene" + std::to_string(i) + ".txt", test::bytesOf(text + "ENDKEYS\n")});
    }
    test::packDataRar(entries);
    // Clears tracks left by earlier tests so the counts below come only from this archive.
    resetSceneTracks();
    loadSceneTracks();
    for (int i = 0; i < SCENE_COUNT; ++i) {
        const KeyframeTrack& track = sceneTracks()[size_t(i)];
        // A member missing from the archive leaves its slot as an empty track instead of stopping
        // the load.
        if (i == 11) {
            EXPECT_EQ(track.size(), 0u);
            continue;
        }
        ASSERT_EQ(track.size(), size_t(i % 3 + 2)) << i;
        EXPECT_EQ(track.keyframes()[0].position.x, float(i));
        EXPECT_VEC_NEAR(track.keyframes()[0].gradient, Vec3(0, 1, 0), 0) << "prepared " << i;
    }
    // Reset empties the tracks again, leaving nothing for later tests.
    resetSceneTracks();
    EXPECT_EQ(sceneTracks()[0].size(), 0u);
}

} // namespace
} // namespace qm
