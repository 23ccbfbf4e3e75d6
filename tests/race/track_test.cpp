// Corridors: loading the binary records, tangents and slopes, evaluation and its frame.
#include "world/track.h"
#include "tests/support/byte_writer.h"
#include "tests/support/data_rar.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace qm {
namespace {

constexpr float PI = 3.14159265f;

// Holds one value per section for each float of a corridor record: the three position values and
// the steering.
struct Corridor {
    Vec3 points[SECTION_COUNT];
    float steer[SECTION_COUNT];
};

// Places the points anticlockwise round a circle of the given radius at height z, one per section;
// the steering cycles from -3 to 3 because i % 7 runs from 0 to 6.
Corridor circle(float radius, float z = 0.0f)
{
    Corridor c{};
    for (int i = 0; i < SECTION_COUNT; ++i) {
        // The angle a = 2 pi i / SECTION_COUNT stops one step short of a full turn, so the closing
        // section back to point 0 is as long as the others.
        const float a = 2 * PI * float(i) / SECTION_COUNT;
        c.points[i] = Vec3(radius * std::cos(a), radius * std::sin(a), z);
        c.steer[i] = float(i % 7) - 3.0f;
    }
    return c;
}

// Writes each section as four floats, x, y, z, then steer; a records count below SECTION_COUNT
// makes a short member.
std::vector<uint8_t> encode(const Corridor& c, int records = SECTION_COUNT)
{
    test::ByteWriter w;
    for (int i = 0; i < records; ++i)
        w.floats({c.points[i].x, c.points[i].y, c.points[i].z, c.steer[i]});
    return w.data;
}

void expectNear(Vec3 a, Vec3 b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Checks the points on either side of the closing seam, 231 to 233 and 0 to 1, plus one about
// halfway round.
TEST(Track, CircleTangentsFollowTheCircleAcrossTheSeam)
{
    Track track;
    Corridor c = circle(50.0f);
    track.setPoints(c.points, c.steer);
    for (int i : {0, 1, 116, 231, 232, 233}) {
        const Vec3 p = track.points[size_t(i)];
        const Vec3 t = track.pointTangents[size_t(i)];
        // On a circle the tangent is at right angles to the radius, so the dot product of the unit
        // vectors is 0.
        EXPECT_NEAR(dot(normalized(p), normalized(t)), 0.0f, 1e-4f) << "point " << i;
        // Tangents are not normalised: on this circle they are longer than 1.
        EXPECT_GT(length(t), 1.0f);
        // Anticlockwise: the tangent turns left of the radius.
        EXPECT_GT(cross(p, t).z, 0.0f);
    }
    TrackFrame end, start;
    // The last section at t = 1 must meet the first at t = 0 in both position and direction, so
    // the loop closes without a kink.
    track.evaluate(232, 1.0f, end);
    track.evaluate(0, 0.0f, start);
    expectNear(end.position, start.position);
    expectNear(end.tangent, start.tangent);
}

TEST(Track, EndsOfASectionAreItsPoints)
{
    Track track;
    Corridor c = circle(30.0f, 2.0f);
    track.setPoints(c.points, c.steer);
    TrackFrame f;
    // t = 0 gives point 10 bit for bit, and the steering comes back negated.
    track.evaluate(10, 0.0f, f);
    expectNear(f.position, c.points[10], 0.0f);
    EXPECT_EQ(f.steer, -c.steer[10]);
    track.evaluate(10, 1.0f, f);
    // At t = 1 the position may differ from point 11 by rounding, hence the tolerance.
    expectNear(f.position, c.points[11], 1e-5f);
    EXPECT_NEAR(f.steer, -c.steer[11], 1e-5f);
}

TEST(Track, LevelCorridorFrameIsUprightWithRightToTheRight)
{
    Track track;
    Corridor c = circle(40.0f, 1.5f);
    track.setPoints(c.points, c.steer);
    for (float t : {0.0f, 0.3f, 0.9f}) {
        TrackFrame f;
        track.evaluate(77, t, f);
        // On a flat corridor up is +z, and a forward of (0, 1, 0) gives a right of (1, 0, 0).
        expectNear(f.up, Vec3(0, 0, 1), 1e-5f);
        // forward rotated by -90 degrees about Z
        expectNear(f.right, Vec3(f.forward.y, -f.forward.x, 0), 1e-5f);
        EXPECT_NEAR(length(f.forward), 1.0f, 1e-5f);
    }
}

TEST(Track, LoadsRecordsNegatesSteeringAndZeroFillsAShortMember)
{
    test::ScratchFolder scratch;
    Corridor c = circle(20.0f);
    // Distinct steering at sections 0 and 3 shows both the negation and where entry 0 reappears.
    c.steer[0] = 5.0f;
    c.steer[3] = -2.5f;
    // corr2.ase holds only 10 of the records.
    test::packDataRar({{"corr.ase", encode(c)}, {"corr2.ase", encode(c, 10)}});

    Track full;
    full.load("corr.ase");
    EXPECT_EQ(full.steerValues[0], -5.0f);
    // Entry 233 repeats entry 0, so the last section ends on the first point.
    EXPECT_EQ(full.steerValues[233], -5.0f);
    EXPECT_EQ(full.steerValues[3], 2.5f);
    expectNear(full.points[232], c.points[232], 0.0f);
    expectNear(full.points[233], c.points[0], 0.0f);

    Track shortOne;
    shortOne.load("corr2.ase");
    expectNear(shortOne.points[9], c.points[9], 0.0f);
    // Sections past the 10 loaded records are zero.
    expectNear(shortOne.points[10], Vec3(0, 0, 0), 0.0f);
    Track missing;
    // corr4.ase is not in the archive, so this track stays all zero.
    missing.load("corr4.ase");
    expectNear(missing.points[100], Vec3(0, 0, 0), 0.0f);
}

// Hostile corridor values: NaN, infinities and magnitudes no circuit has read as 0, as a missing
// record does, so every pose stays finite and the race draws.
TEST(Track, ValuesNoCircuitCanHoldReadAsZero)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float value;
        float read;
    };
    // A million is the largest magnitude kept: 1.0e6 reads back as itself, while 1.0001e6 reads as
    // 0.
    const Case cases[] = {
        {"NaN", nan, 0.0f},           {"+Inf", inf, 0.0f},        {"-Inf", -inf, 0.0f},
        {"1e30", 1e30f, 0.0f},        {"-1e30", -1e30f, 0.0f},    {"just past a million", 1.0001e6f, 0.0f},
        {"a million", 1.0e6f, 1.0e6f}, {"an ordinary value", -371.25f, -371.25f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        test::ScratchFolder scratch;
        Corridor c = circle(20.0f);
        // The bad value goes into three different records and fields, so each field's check runs
        // on its own.
        c.points[7].x = k.value;
        c.points[8].z = k.value;
        c.steer[9] = k.value;
        test::packDataRar({{"corr.ase", encode(c)}});
        Track track;
        track.load("corr.ase");
        EXPECT_EQ(track.points[7].x, k.read);
        EXPECT_EQ(track.points[8].z, k.read);
        // Steering is negated on load, so a kept value comes back with its sign flipped; when the
        // value reads as 0, the -0 compares equal to 0.
        EXPECT_EQ(track.steerValues[9], -k.read);
        EXPECT_EQ(track.points[7].y, c.points[7].y) << "the rest of the record is kept";
        // Evaluates the midpoint of every section, including those whose tangents draw on the
        // changed records.
        for (int i = 0; i < SECTION_COUNT; ++i) {
            TrackFrame f;
            track.evaluate(i, 0.5f, f);
            ASSERT_TRUE(std::isfinite(f.position.x) && std::isfinite(f.position.y) && std::isfinite(f.position.z) &&
                        std::isfinite(length(f.tangent)) && std::isfinite(f.steer))
                << "section " << i;
        }
    }
}

TEST(Track, ZeroTangentKeepsAUsableFrame)
{
    Track track;
    Corridor c{};   // every point at the origin: no direction anywhere
    track.setPoints(c.points, c.steer);
    TrackFrame f;
    // A frame that cannot come from the tangent must still get three finite unit vectors.
    track.evaluate(5, 0.5f, f);
    for (Vec3 v : {f.forward, f.right, f.up}) {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        EXPECT_NEAR(length(v), 1.0f, 1e-5f);
    }
    // Out-of-range sections never index outside the arrays.
    track.evaluate(-3, 0.5f, f);
    // The test passes if neither out-of-range call crashes; it checks nothing about the frame they
    // produce.
    track.evaluate(400, 0.5f, f);
}

} // namespace
} // namespace qm
