// Edge cases of the shared math: Hermite curves, slerp branches, the quaternion spline,
// quaternion to matrix and rotation about an axis.
#include "render/math.h"
#include <gtest/gtest.h>
#include <cmath>
#include <numbers>

namespace {
using namespace qm;

const double DEG = std::numbers::pi / 180.0;

void expectQuatNear(const Quat& expected, const Quat& actual, float tolerance = 1e-6f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

void expectVecNear(Vec3 expected, Vec3 actual, float tolerance = 1e-6f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Scales the four components to length 1, so each test quaternion is a valid rotation.
Quat unitQuat(float x, float y, float z, float w)
{
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    return {x / l, y / l, z / l, w / l};
}

TEST(Hermite, EndsAreExactForAnyTangents)
{
    const float p0 = 3.7f, p1 = -12.25f, m0 = 101.5f, m1 = -0.3f;
    // EXPECT_EQ rather than a tolerance: the ends must come out exactly, even with a tangent as
    // large as 101.5.
    EXPECT_EQ(p0, hermite(p0, p1, m0, m1, 0.0f));
    EXPECT_EQ(p1, hermite(p0, p1, m0, m1, 1.0f));
    // The slopes at the ends are the given tangents, within a few ULP.
    EXPECT_FLOAT_EQ(m0, hermiteDerivative(p0, p1, m0, m1, 0.0f));
    EXPECT_FLOAT_EQ(m1, hermiteDerivative(p0, p1, m0, m1, 1.0f));
}

TEST(Hermite, EaseAndStraightLine)
{
    // With zero tangents the curve eases: at t = 0.5 the weight of p1 is 3t^2 - 2t^3 = 0.5, giving
    // 5, and the slope is 10 * (6t - 6t^2) = 15.
    EXPECT_FLOAT_EQ(5.0f, hermite(0.0f, 10.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_FLOAT_EQ(15.0f, hermiteDerivative(0.0f, 10.0f, 0.0f, 0.0f, 0.5f));
    // Tangents equal to the chord, 10 here, make a straight line: 2.5 at t = 0.25 and a constant
    // slope of 10.
    EXPECT_FLOAT_EQ(2.5f, hermite(0.0f, 10.0f, 10.0f, 10.0f, 0.25f));
    EXPECT_FLOAT_EQ(10.0f, hermiteDerivative(0.0f, 10.0f, 10.0f, 10.0f, 0.7f));
}

TEST(Hermite, VectorFormIsPerComponentInArgumentOrder)
{
    // The arguments are p0, p1, m0, m1: a swap of p1 and m0 would show here.
    Vec3 p0(0, 1, -2), p1(10, 3, 4), m0(0, 5, 1), m1(10, -1, 2);
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        Vec3 v = hermite(p0, p1, m0, m1, t);
        Vec3 d = hermiteDerivative(p0, p1, m0, m1, t);
        // Each component must match the scalar form bit for bit.
        EXPECT_EQ(hermite(p0.x, p1.x, m0.x, m1.x, t), v.x);
        EXPECT_EQ(hermite(p0.y, p1.y, m0.y, m1.y, t), v.y);
        EXPECT_EQ(hermite(p0.z, p1.z, m0.z, m1.z, t), v.z);
        EXPECT_EQ(hermiteDerivative(p0.z, p1.z, m0.z, m1.z, t), d.z);
    }
    expectVecNear(p1, hermite(p0, p1, m0, m1, 1.0f), 0.0f);
}

TEST(Hermite, DerivativeMatchesFiniteDifference)
{
    const float p0 = 1, p1 = 4, m0 = -3, m1 = 7;
    for (float t : {0.1f, 0.5f, 0.9f}) {
        double h = 1e-3;
        // A central difference with a step of 0.001, checked to within 0.01 of the analytic slope.
        double numeric = (hermite(p0, p1, m0, m1, float(t + h)) - hermite(p0, p1, m0, m1, float(t - h))) /
                         (2 * h);
        EXPECT_NEAR(numeric, hermiteDerivative(p0, p1, m0, m1, t), 1e-2);
    }
}

TEST(Slerp, QuarterTurnHalfway)
{
    Quat a(0, 0, 0, 1);
    // A quarter turn about z has a half-angle of 45 degrees, so halfway is an eighth turn with a
    // half-angle of 22.5 degrees.
    Quat b(0, 0, float(std::sin(45 * DEG)), float(std::cos(45 * DEG)));
    expectQuatNear(Quat(0, 0, float(std::sin(22.5 * DEG)), float(std::cos(22.5 * DEG))),
                   slerp(a, b, 0.5f));
}

TEST(Slerp, NegatedTargetTakesShortArc)
{
    Quat a = unitQuat(0.1f, 0.7f, -0.2f, 0.6f);
    Quat minusA(-a.x, -a.y, -a.z, -a.w);
    // -a is the same rotation as a, so the short arc has length zero and every t, even 2, gives a.
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 2.0f})
        expectQuatNear(a, slerp(a, minusA, t));

    // Against the negated form of a nearby rotation the result is the same as against the rotation.
    Quat b = unitQuat(0.3f, 0.5f, 0.1f, 0.8f);
    Quat minusB(-b.x, -b.y, -b.z, -b.w);
    // A target with a negative dot product is flipped, so b and -b give the same result.
    expectQuatNear(slerp(a, b, 0.4f), slerp(a, minusB, 0.4f));
    expectQuatNear(b, slerp(a, b, 1.0f));
    expectQuatNear(b, slerp(a, minusB, 1.0f));
}

TEST(Slerp, EndpointsAndReflectionInSphericalBranch)
{
    Quat a = unitQuat(0.0f, 0.0f, 0.0f, 1.0f);
    Quat b = unitQuat(0.2f, -0.4f, 0.3f, 0.8f);
    // c is the cosine between a and b, computed in double.
    double c = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
    expectQuatNear(a, slerp(a, b, 0.0f));
    expectQuatNear(b, slerp(a, b, 1.0f));
    // With angle h between them, the spherical formula (sin((1 - t)h) a + sin(th) b) / sin h at t
    // = -1 becomes (sin 2h a - sin h b) / sin h = 2c a - b.
    Quat reflected(float(2 * c * a.x - b.x), float(2 * c * a.y - b.y), float(2 * c * a.z - b.z),
                   float(2 * c * a.w - b.w));
    expectQuatNear(reflected, slerp(a, b, -1.0f), 1e-5f);
}

// b = (0, 0, 0, w) against a = (0, 0, 0, 1) has the cosine w exactly. The float nearest 0.9999 lies
// just below it (1 - c just above the threshold: spherical); the next float up is linear.
TEST(Slerp, LinearBlendSwitchesExactlyAtThreshold)
{
    struct Case {
        float w;
        bool linear;
    };
    const float nearest = float(1.0 - SLERP_LINEAR_THRESHOLD);
    // Guards the premise that nearest lies on the spherical side of the threshold.
    ASSERT_GT(1.0 - double(nearest), SLERP_LINEAR_THRESHOLD);
    const Case cases[] = {
        {1.0f, true},
        {0.99995f, true},
        {std::nextafter(nearest, 2.0f), true},
        {nearest, false},
        {0.9f, false},
        {0.5f, false},
    };
    const float t = 0.25f;
    Quat a(0, 0, 0, 1);
    for (const Case& k : cases) {
        // The expected linear result is the plain weighted sum of the w components, 1 for a and
        // k.w for b, with no renormalising.
        double linearW = (1.0 - t) + t * double(k.w);
        double omega = std::acos(double(k.w));
        // The spherical value for a = (0, 0, 0, 1), whose only component is w = 1; at k.w = 1,
        // sin(omega) is 0, so the linear value is used instead.
        double sphericalW = k.w == 1.0f ? linearW
            : (std::sin((1.0 - t) * omega) + std::sin(t * omega) * k.w) / std::sin(omega);
        if (k.w != 1.0f) {
            // If the two branches agreed to within 1e-6, the case could not show which one ran.
            ASSERT_GT(std::fabs(sphericalW - linearW), 1e-6) << "case cannot tell";
        }
        // Only w is compared, since neither quaternion has an x, y or z part.
        float r = slerp(a, Quat(0, 0, 0, k.w), t).w;
        EXPECT_FLOAT_EQ(float(k.linear ? linearW : sphericalW), r) << "w=" << k.w;
    }
}

TEST(QuatSpline, EndsAndCollinearControls)
{
    Quat q0 = unitQuat(0, 0, 0, 1);
    Quat q1 = unitQuat(0, 0, 0.6f, 0.8f);
    Quat c0 = unitQuat(0.3f, 0.1f, 0.2f, 0.9f);
    Quat c1 = unitQuat(-0.2f, 0.4f, 0.5f, 0.7f);
    // The spline passes through its end rotations whatever the controls are.
    expectQuatNear(q0, quatSpline(q0, q1, c0, c1, 0.0f));
    expectQuatNear(q1, quatSpline(q0, q1, c0, c1, 1.0f));

    // Controls on the great arc from q0 to q1 keep the curve on that arc: rotations about z only.
    Quat a = slerp(q0, q1, 1.0f / 3.0f), b = slerp(q0, q1, 2.0f / 3.0f);
    Quat mid = quatSpline(q0, q1, a, b, 0.5f);
    EXPECT_NEAR(0.0f, mid.x, 1e-6f);
    EXPECT_NEAR(0.0f, mid.y, 1e-6f);
    // With such controls the midpoint is the plain slerp halfway.
    expectQuatNear(slerp(q0, q1, 0.5f), mid, 1e-5f);
}

TEST(QuatToMatrix, IdentityAndZero)
{
    // The zero quaternion must also give exactly the identity.
    const Quat quats[] = {Quat(0, 0, 0, 1), Quat(0, 0, 0, 0)};
    for (const Quat& q : quats) {
        GLMatrix m = quatToMatrix(q);
        GLMatrix id = GLMatrix::identity();
        for (int i = 0; i < 16; ++i) EXPECT_EQ(id[i], m[i]) << "element " << i;
    }
}

TEST(QuatToMatrix, RowsAreTheRotatedAxes)
{
    // 90 degrees about z maps x onto y and leaves z alone.
    Quat q(0, 0, float(std::sin(45 * DEG)), float(std::cos(45 * DEG)));
    GLMatrix m = quatToMatrix(q);
    // Elements 0, 4 and 8 hold where x goes, (0, 1, 0) for this turn, and elements 2, 6 and 10
    // hold where z goes.
    expectVecNear(Vec3(0, 1, 0), Vec3(m[0], m[4], m[8]));
    expectVecNear(Vec3(0, 0, 1), Vec3(m[2], m[6], m[10]));
    // Elements 3 and 12 stay 0, and element 15 is 1.
    EXPECT_EQ(0.0f, m[3]);
    EXPECT_EQ(0.0f, m[12]);
    EXPECT_EQ(1.0f, m[15]);

    // 90 degrees about x maps z onto -y.
    Quat qx(float(std::sin(45 * DEG)), 0, 0, float(std::cos(45 * DEG)));
    GLMatrix mx = quatToMatrix(qx);
    expectVecNear(Vec3(0, -1, 0), Vec3(mx[2], mx[6], mx[10]));
    expectVecNear(Vec3(1, 0, 0), Vec3(mx[0], mx[4], mx[8]));
}

// Angles are in degrees and the turn is by minus the angle: x turned by 90 about z lands on -y,
// not on y.
TEST(RotateAboutAxis, RotatesByMinusTheAngle)
{
    struct Case {
        Vec3 v;
        float angle;
        Vec3 axis;
        Vec3 expected;
    };
    const Case cases[] = {
        {{1, 0, 0}, 90, {0, 0, 1}, {0, -1, 0}},
        {{1, 0, 0}, -90, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, 90, {1, 0, 0}, {0, 0, -1}},
        {{1, 0, 0}, 90, {0, 0, 5}, {0, -1, 0}},      // the axis is normalised
        {{2, 3, 4}, 360, {1, 1, 0}, {2, 3, 4}},
        {{0, 0, 7}, 45, {0, 0, 1}, {0, 0, 7}},       // along the axis: unchanged
        {{1, 2, 3}, 30, {0, 0, 0}, {1, 2, 3}},       // zero axis: unchanged, no NaN
    };
    for (const Case& k : cases) {
        Vec3 v = k.v;
        // Rotates v in place.
        rotateAboutAxis(v, k.angle, k.axis);
        expectVecNear(k.expected, v, 1e-5f);
    }
}

TEST(Vec3, NormalizedAndLength)
{
    EXPECT_FLOAT_EQ(5.0f, length(Vec3(3, 4, 0)));
    expectVecNear(Vec3(0.6f, 0.8f, 0), normalized(Vec3(3, 4, 0)));
    // Normalising the zero vector gives zero exactly.
    expectVecNear(Vec3(0, 0, 0), normalized(Vec3(0, 0, 0)), 0.0f);
    expectVecNear(Vec3(1, 0, 0), cross(Vec3(0, 1, 0), Vec3(0, 0, 1)));  // forward x up = right
}

} // namespace

#include "render/checked_trunc.h"
#include <limits>

namespace qm {
namespace {

// Conversions that C++ leaves undefined have a defined result; the rest truncate as before.
TEST(TruncToInt32, InRangeTruncatesAndTheRestSaturates)
{
    const double inf = std::numeric_limits<double>::infinity();
    // In range, values truncate toward zero; beyond the int32 range, infinities included, they
    // clamp to the nearer end; NaN gives 0.
    const struct {
        double value;
        int32_t expected;
    } cases[] = {
        {0.0, 0},          {2.9, 2},          {-2.9, -2},        {612.4, 612},
        {2147483647.0, 2147483647},          {2147483647.9, 2147483647},
        {-2147483648.0, -2147483647 - 1},    {-2147483648.9, -2147483647 - 1},
        {1e30, 2147483647}, {-1e30, -2147483647 - 1},
        {inf, 2147483647}, {-inf, -2147483647 - 1}, {std::nan(""), 0},
    };
    // The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit in an
    // int.
    for (const auto& c : cases) EXPECT_EQ(truncToInt32(c.value), c.expected) << c.value;
}

} // namespace
} // namespace qm
