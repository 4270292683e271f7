/*
 * Checks quaternion, matrix and Euler conversions against each other, along with slerp, aiming
 * rotations and the vector normalising helpers. Expected rotations are mostly built by AxisAngle
 * and compared through ExpectSameRotation, which accepts either sign, or by rotating a vector and
 * comparing the results. Exact comparisons are kept for values that a branch sets directly, such
 * as a fallback or an untouched output. Angles are in radians.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Math/Matrix3x3f.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Quaternionf.h"

namespace
{
// Builds a unit quaternion from half the angle: the axis scaled by the sine, and the cosine in w.
// The axis may have any length but zero, as it is normalised first.
Quaternionf AxisAngle(const Vector3f& axis, float angle)
{
    Vector3f a = Normalize(axis) * std::sin(angle * 0.5f);
    return Quaternionf(a.x, a.y, a.z, std::cos(angle * 0.5f));
}

// Same rotation (q and -q are the same rotation).
void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b, float e = 1e-5f)
{
    EXPECT_TRUE(CompareApproximately(a, b, e) || CompareApproximately(a, -b, e))
        << a.x << " " << a.y << " " << a.z << " " << a.w << " vs " << b.x << " " << b.y << " " << b.z << " " << b.w;
}

void ExpectVectorNear(const Vector3f& a, const Vector3f& b, float e = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, e);
    EXPECT_NEAR(a.y, b.y, e);
    EXPECT_NEAR(a.z, b.z, e);
}

// A matrix with only the elements MatrixToEuler reads in the gimbal branches.
Matrix3x3f WithM12(float m12)
{
    Matrix3x3f m;
    m.Get(1, 2) = m12;
    return m;
}
} // namespace

TEST(Quaternion, MatrixMatchesRotatingVectors)
{
    Quaternionf q = Normalize(Quaternionf(0.2f, -0.5f, 0.4f, 0.7f));
    Matrix3x3f m3;
    Matrix4x4f m4;
    // Puts junk outside the 3x3 block, so the checks below show that the conversion writes all of
    // the matrix and not just the rotation part.
    m4[12] = 5.0f;
    m4[3] = 2.0f;
    QuaternionToMatrix(q, m3);
    QuaternionToMatrix(q, m4);
    Vector3f v(1.0f, -2.0f, 0.5f);
    ExpectVectorNear(m3.MultiplyVector3(v), RotateVectorByQuat(q, v));
    ExpectVectorNear(m4.MultiplyPoint3(v), RotateVectorByQuat(q, v));
    EXPECT_EQ(m4[3], 0.0f);
    EXPECT_EQ(m4[12], 0.0f);
    EXPECT_EQ(m4[15], 1.0f);
}

TEST(Quaternion, MatrixToQuaternionRoundTripsAllBranches)
{
    // Positive trace, and half turns that take each of the i = 0, 1, 2 branches.
    Quaternionf cases[] = {
        Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)),
        AxisAngle(Vector3f(1, 0, 0), kPI),
        AxisAngle(Vector3f(0, 1, 0), kPI),
        AxisAngle(Vector3f(0, 0, 1), kPI),
        AxisAngle(Vector3f(1, 2, 3), 3.0f),
        AxisAngle(Vector3f(-3, 1, 0.5f), 2.5f),
    };
    // The half turns have a trace of -1. The last two cases are negative as well, 1 + 2cos(3.0) =
    // -0.98 and 1 + 2cos(2.5) = -0.60, but with tilted axes that fill the off-diagonal elements.
    // The sign of the quaternion is lost in a matrix, so either sign is accepted back.
    for (const Quaternionf& q : cases)
    {
        Matrix3x3f m;
        QuaternionToMatrix(q, m);
        Quaternionf back;
        MatrixToQuaternion(m, back);
        ExpectSameRotation(back, q);
        EXPECT_NEAR(Magnitude(back), 1.0f, 1e-6f);
    }
}

TEST(Quaternion, EulerAnglesRotateZThenXThenY)
{
    Vector3f e(0.3f, 0.7f, -0.4f);
    Quaternionf q = EulerToQuaternion(e);
    // The rightmost factor acts first, so this product turns about z, then x, then y.
    Quaternionf composed = AxisAngle(Vector3f(0, 1, 0), e.y) * AxisAngle(Vector3f(1, 0, 0), e.x) * AxisAngle(Vector3f(0, 0, 1), e.z);
    ExpectSameRotation(q, composed, 1e-6f);

    Vector3f v(1, 2, 3);
    // Repeats the same order one turn at a time on a vector, which does not rely on quaternion
    // multiplication.
    Vector3f stepwise = RotateVectorByQuat(AxisAngle(Vector3f(0, 0, 1), e.z), v);
    stepwise = RotateVectorByQuat(AxisAngle(Vector3f(1, 0, 0), e.x), stepwise);
    stepwise = RotateVectorByQuat(AxisAngle(Vector3f(0, 1, 0), e.y), stepwise);
    ExpectVectorNear(RotateVectorByQuat(q, v), stepwise);
}

TEST(Quaternion, EulerRoundTripBringsAnglesIntoRange)
{
    // Negative angles come back with 2pi added: -0.4 returns as about 5.883. Angles already in
    // range are returned as they were.
    struct Case
    {
        Vector3f in, out;
    } cases[] = {
        {Vector3f(0.3f, 0.7f, -0.4f), Vector3f(0.3f, 0.7f, kTwoPI - 0.4f)},
        {Vector3f(-0.2f, -1.0f, 0.1f), Vector3f(kTwoPI - 0.2f, kTwoPI - 1.0f, 0.1f)},
        {Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
        {Vector3f(1.2f, 3.0f, 2.0f), Vector3f(1.2f, 3.0f, 2.0f)},
    };
    for (const Case& c : cases)
    {
        // 9 lies above 2pi, so a component that was not written would fail the comparison.
        Vector3f out(9, 9, 9);
        EXPECT_TRUE(QuaternionToEuler(EulerToQuaternion(c.in), out));
        ExpectVectorNear(out, c.out, 2e-5f);
    }
}

TEST(Quaternion, MatrixToEulerGimbalThresholds)
{
    // Here x is -asin(m12), with 2pi added when negative, as long as m12 stays inside 0.999 either
    // way. For 0.9989 that gives -1.524 + 6.283 = 4.759. From 0.999 on, the bound included, the
    // result is false and x is set to 3pi/2 for positive m12 or pi/2 for negative.
    struct Case
    {
        float m12;
        bool flag;
        float x;
    } cases[] = {
        {0.0f, true, 0.0f},
        {0.9989f, true, kTwoPI + std::asin(-0.9989f)},
        {-0.9989f, true, std::asin(0.9989f)},
        {0.999f, false, 4.712389f},
        {1.0f, false, 4.712389f},
        {-0.999f, false, kPI / 2},
        {-1.0f, false, kPI / 2},
    };
    for (const Case& c : cases)
    {
        Vector3f e;
        EXPECT_EQ(MatrixToEuler(WithM12(c.m12), e), c.flag) << c.m12;
        EXPECT_NEAR(e.x, c.x, 1e-6f) << c.m12;
        // With x at a quarter turn, y and z turn about the same axis and cannot be told apart. The
        // gimbal branch therefore sets z to exactly 0 and lets y carry the whole turn.
        if (!c.flag)
        {
            EXPECT_EQ(e.z, 0.0f);
        }
    }
}

TEST(Quaternion, MatrixToEulerGimbalUsesFirstRowForY)
{
    // 90 degrees about x: m12 = -1.
    Vector3f e;
    Matrix3x3f m;
    QuaternionToMatrix(AxisAngle(Vector3f(1, 0, 0), kPI / 2), m);
    EXPECT_NEAR(m.Get(1, 2), -1.0f, 1e-6f);
    EXPECT_FALSE(MatrixToEuler(m, e));
    ExpectVectorNear(e, Vector3f(kPI / 2, 0, 0), 1e-6f);

    // Looking down with a turn about y: y = atan2(m01, m00) into [0, 2pi).
    QuaternionToMatrix(EulerToQuaternion(Vector3f(kPI / 2, -0.5f, 0.0f)), m);
    EXPECT_FALSE(MatrixToEuler(m, e));
    // The input of -0.5 comes back wrapped, as about 5.783.
    EXPECT_NEAR(e.y, kTwoPI - 0.5f, 1e-4f);

    // Looking up: x = 3pi/2 and y = atan2(-m01, m00).
    QuaternionToMatrix(EulerToQuaternion(Vector3f(-kPI / 2, 0.25f, 0.0f)), m);
    EXPECT_FALSE(MatrixToEuler(m, e));
    // -pi/2 and 3pi/2 are the same angle. The branch assigns the constant, so an exact comparison
    // works here, while y is computed and needs a tolerance.
    EXPECT_EQ(e.x, 4.712389f);
    EXPECT_NEAR(e.y, 0.25f, 1e-4f);
}

TEST(Quaternion, EulerAnglesKeepSmallNegativeMargin)
{
    // Angles within 0.0001 below 0 stay negative; further below wrap by 2pi.
    struct Case
    {
        float z, expected;
    } cases[] = {
        {-0.00005f, -0.00005f},
        {-0.0002f, kTwoPI - 0.0002f},
        {0.00005f, 0.00005f},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f m;
        QuaternionToMatrix(AxisAngle(Vector3f(0, 0, 1), c.z), m);
        Vector3f e;
        EXPECT_TRUE(MatrixToEuler(m, e));
        // The tolerance is far smaller than the angles tested, so -0.00005 cannot pass as 0 or as
        // a value wrapped to just under 2pi.
        EXPECT_NEAR(e.z, c.expected, 2e-6f) << c.z;
        EXPECT_EQ(e.x, 0.0f);
    }
}

TEST(Quaternion, SlerpTakesTheShorterArc)
{
    Quaternionf q = AxisAngle(Vector3f(1, 2, -1), 0.8f);
    // q and -q are the same rotation, so the halfway point must still be that rotation.
    // CompareApproximately is used directly because the result must also keep the sign of the
    // first argument.
    Quaternionf half = Slerp(q, -q, 0.5f);
    EXPECT_TRUE(CompareApproximately(half, q, 1e-6f));

    Quaternionf a = Quaternionf::identity();
    Quaternionf b = AxisAngle(Vector3f(0, 1, 0), kPI / 2);
    ExpectSameRotation(Slerp(a, b, 0.5f), AxisAngle(Vector3f(0, 1, 0), kPI / 4), 1e-6f);
    ExpectSameRotation(Slerp(a, b, 0.0f), a, 1e-6f);
    ExpectSameRotation(Slerp(a, b, 1.0f), b, 1e-6f);

    // Close rotations go through the normalised lerp branch.
    Quaternionf c = AxisAngle(Vector3f(0, 1, 0), 0.2f);
    Quaternionf mid = Slerp(a, c, 0.5f);
    // Averaging two unit quaternions 0.1 apart gives a length of cos(0.05) = 0.99875, so this
    // fails if the blend is not normalised again.
    EXPECT_NEAR(Magnitude(mid), 1.0f, 1e-6f);
    ExpectSameRotation(mid, AxisAngle(Vector3f(0, 1, 0), 0.1f), 1e-4f);
}

TEST(Quaternion, AngularDistance)
{
    Quaternionf a = AxisAngle(Vector3f(0, 0, 1), 0.3f);
    Quaternionf b = AxisAngle(Vector3f(0, 0, 1), 1.0f);
    EXPECT_NEAR(AngularDistance(a, b), 0.7f, 1e-5f);
    // Negating b leaves its rotation unchanged, so the angle must remain 1.0 - 0.3 = 0.7.
    EXPECT_NEAR(AngularDistance(a, -b), 0.7f, 1e-5f);
    // Rounding can put the dot product of a quaternion with itself slightly off 1. The angle must
    // still be exactly 0, neither NaN nor a tiny remainder.
    EXPECT_EQ(AngularDistance(a, a), 0.0f);
}

TEST(Quaternion, FromToRotation)
{
    // The lengths differ on purpose, as only directions matter. The third pair is already
    // parallel, and the last three are opposite, where the cross product vanishes and gives no
    // axis to turn about.
    struct Case
    {
        Vector3f from, to;
    } cases[] = {
        {Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(1, 2, 3), Vector3f(-3, 0.5f, 2)},
        {Vector3f(0, 0, 5), Vector3f(0, 0, 2)},
        {Vector3f(1, 0, 0), Vector3f(-1, 0, 0)},
        {Vector3f(0, 3, 0), Vector3f(0, -1, 0)},
        {Vector3f(0, 0, 1), Vector3f(0, 0, -1)},
    };
    for (const Case& c : cases)
    {
        Quaternionf q = FromToRotation(c.from, c.to);
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-5f);
        ExpectVectorNear(RotateVectorByQuat(q, Normalize(c.from)), Normalize(c.to), 1e-5f);
    }
    // Opposite x: a half turn about an axis perpendicular to x.
    Quaternionf q = FromToRotation(Vector3f(1, 0, 0), Vector3f(-1, 0, 0));
    // A half turn has w = cos(pi/2) = 0, and an axis perpendicular to x has no x part.
    EXPECT_NEAR(q.w, 0.0f, 1e-6f);
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);

    // A zero vector, or one as short as 1e-6, has no usable direction on either side, and the
    // result is then exactly the identity.
    EXPECT_EQ(FromToRotation(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), Quaternionf::identity());
    EXPECT_EQ(FromToRotation(Vector3f(1, 0, 0), Vector3f(0, 1e-6f, 0)), Quaternionf::identity());
}

TEST(Quaternion, LookRotation)
{
    Quaternionf q;
    ASSERT_TRUE(LookRotation(Vector3f(1, 0, 1), Vector3f(0, 1, 0), &q));
    ExpectVectorNear(RotateVectorByQuat(q, Vector3f(0, 0, 1)), Normalize(Vector3f(1, 0, 1)));
    ExpectVectorNear(RotateVectorByQuat(q, Vector3f(0, 1, 0)), Vector3f(0, 1, 0));

    // Deliberately not of unit length, so it cannot be mistaken for a computed rotation. Both
    // failures, a forward vector parallel to up and a zero one, must leave the output alone.
    const Quaternionf untouched(0.1f, 0.2f, 0.3f, 0.4f);
    Quaternionf out = untouched;
    EXPECT_FALSE(LookRotation(Vector3f(0, 2, 0), Vector3f(0, 1, 0), &out));
    EXPECT_EQ(out, untouched);
    EXPECT_FALSE(LookRotation(Vector3f(0, 0, 0), Vector3f(0, 1, 0), &out));
    EXPECT_EQ(out, untouched);

    Matrix3x3f m;
    m.SetZero();
    // Unlike LookRotation, the matrix form does write on this failure: a forward vector that is
    // too short yields the identity. Elements 0, 4 and 8 are the diagonal.
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 1e-6f), Vector3f(0, 1, 0), &m));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], (i % 4 == 0) ? 1.0f : 0.0f);
    // NaN input fails the orthonormal check and leaves the matrix alone.
    m.SetZero();
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 1), Vector3f(NAN, 1, 0), &m));
}

TEST(Vector, OrthoNormalize)
{
    // A zero u is replaced by the x axis. v is already perpendicular to that and stays as it is.
    Vector3f u(0, 0, 0), v(0, 1, 0);
    OrthoNormalize(&u, &v);
    EXPECT_EQ(u, Vector3f(1, 0, 0));
    EXPECT_EQ(v, Vector3f(0, 1, 0));

    u = Vector3f(2, 0, 0);
    v = Vector3f(3, 0, 0); // parallel: any perpendicular unit vector
    OrthoNormalize(&u, &v);
    EXPECT_NEAR(Dot(u, v), 0.0f, 1e-6f);
    EXPECT_NEAR(Magnitude(v), 1.0f, 1e-6f);

    // u becomes (0.7071, 0.7071, 0). Taking its share of 0.7071 out of v leaves (-0.5, 0.5, 0),
    // which is then normalised.
    u = Vector3f(1, 1, 0);
    v = Vector3f(0, 1, 0);
    OrthoNormalize(&u, &v);
    ExpectVectorNear(v, Normalize(Vector3f(-1, 1, 0)), 1e-6f);
}

TEST(Vector, OrthoNormalVector)
{
    // Many vectors are perpendicular to each input; the exact comparisons pin which one is chosen.
    EXPECT_EQ(OrthoNormalVector(Vector3f(0, 0, 1)), Vector3f(0, -1, 0));
    EXPECT_EQ(OrthoNormalVector(Vector3f(1, 0, 0)), Vector3f(0, 1, 0));
    Vector3f n = Normalize(Vector3f(0.3f, -0.6f, 0.5f));
    Vector3f p = OrthoNormalVector(n);
    EXPECT_NEAR(Dot(n, p), 0.0f, 1e-6f);
    EXPECT_NEAR(Magnitude(p), 1.0f, 1e-6f);
}

TEST(Vector, NormalizeRobust)
{
    // A component of 1e-6 counts as zero, so the first case is treated like the zero vector: it
    // gives the y axis, with an inverse length of 0 to mark it. In the last case z comes out as 0
    // rather than 0.02, and the length is 5e-5, hence 20000. The squares of 1e30 overflow a float,
    // so that case fails if the length is taken without scaling first.
    struct Case
    {
        Vector3f in, out;
        float inverseLength;
    } cases[] = {
        {Vector3f(1e-6f, 0, 0), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(3, 4, 0), Vector3f(0.6f, 0.8f, 0), 0.2f},
        {Vector3f(0, 0, -2), Vector3f(0, 0, -1), 0.5f},
        {Vector3f(1e30f, -1e30f, 0), Vector3f(0.70710677f, -0.70710677f, 0), 7.0710677e-31f},
        {Vector3f(3e-5f, 4e-5f, 1e-6f), Vector3f(0.6f, 0.8f, 0), 20000.0f},
    };
    for (const Case& c : cases)
    {
        float inverseLength = -1.0f;
        Vector3f out = NormalizeRobust(c.in, inverseLength);
        ExpectVectorNear(out, c.out, 1e-6f);
        // The tolerance scales with the expected value, as a fixed one would let 0 pass for 7e-31.
        // The small constant leaves some room when 0 is expected.
        EXPECT_NEAR(inverseLength, c.inverseLength, c.inverseLength * 1e-5f + 1e-37f) << c.in.x;
    }
}
