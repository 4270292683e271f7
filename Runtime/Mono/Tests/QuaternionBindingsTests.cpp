// Quaternion's engine calls through the registered bindings, called from the managed API.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <cmath>
#include "ScriptApi/Math/MathTypes.h"

using VelmoEngine::Quaternion;
using VelmoEngine::Vector3;

namespace
{
// Checks the rotation and matrix maths that scripts see, comparing results with values worked by
// hand or with the same rotation composed another way. ExpectQuaternion compares component by
// component and so also pins the sign, while ExpectSameRotation compares what two rotations do to
// the three axes, for results where q and -q are equally right. The fixture adds nothing to
// MonoTest and is there to have the runtime started before the calls.
class QuaternionBindingsTest : public monotest::MonoTest
{
};

void ExpectQuaternion(const Quaternion& expected, const Quaternion& actual, float tolerance = 1e-6f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

// Two quaternions are the same rotation when they turn every axis alike (q and -q included).
void ExpectSameRotation(const Quaternion& a, const Quaternion& b)
{
    const Vector3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const Vector3& axis : axes)
    {
        const Vector3 ra = Quaternion::op_Multiply(a, axis), rb = Quaternion::op_Multiply(b, axis);
        EXPECT_NEAR(ra.x, rb.x, 1e-5f);
        EXPECT_NEAR(ra.y, rb.y, 1e-5f);
        EXPECT_NEAR(ra.z, rb.z, 1e-5f);
    }
}

TEST_F(QuaternionBindingsTest, AngleAxis)
{
    // An axis of zero length, or of only 1e-7, gives the identity even though the angle is 90.
    ExpectQuaternion(Quaternion::get_identity(), Quaternion::AngleAxis(90.0f, Vector3{}));
    ExpectQuaternion(Quaternion::get_identity(), Quaternion::AngleAxis(90.0f, Vector3{1e-7f, 0.0f, 0.0f}));
    // Half of 90 degrees is 45, and sin 45 = cos 45 = sqrt(0.5), about 0.7071. The axis has length
    // 2, which must not show in the result.
    const float h = std::sqrt(0.5f);
    ExpectQuaternion(Quaternion{0.0f, 0.0f, h, h}, Quaternion::AngleAxis(90.0f, Vector3{0.0f, 0.0f, 2.0f}));
}

TEST_F(QuaternionBindingsTest, LookRotation)
{
    {
        LogCapture log;
        const Quaternion q = Quaternion::LookRotation(Vector3{});
        EXPECT_TRUE(q.Equals(Quaternion::get_identity()));
        EXPECT_TRUE(log.Contains("Look rotation viewing vector is zero")) << log.Console();
    }
    // Forward along up: no up-based rotation, z turned onto forward instead.
    const Quaternion up = Quaternion::LookRotation(Vector3{0.0f, 3.0f, 0.0f});
    // The rotation carries local z onto the viewing vector, so (0, 0, 1) should land on (0, 1, 0),
    // the direction of (0, 3, 0).
    const Vector3 z = Quaternion::op_Multiply(up, Vector3{0.0f, 0.0f, 1.0f});
    EXPECT_NEAR(z.y, 1.0f, 1e-6f);
    // Looking along +x is a quarter turn about y, and the length 2 of the vector does not matter.
    ExpectSameRotation(Quaternion::AngleAxis(90.0f, Vector3{0, 1, 0}), Quaternion::LookRotation(Vector3{2, 0, 0}));
}

TEST_F(QuaternionBindingsTest, LerpClampsTakesTheShorterArcAndNormalises)
{
    const Quaternion a = Quaternion::get_identity();
    const Quaternion b = Quaternion::AngleAxis(90.0f, Vector3{1, 0, 0});
    const Quaternion minusB{-b.x, -b.y, -b.z, -b.w};
    // The weight is held to 0..1: 2 counts as 1 and gives b, -1 counts as 0 and gives a.
    ExpectQuaternion(b, Quaternion::Lerp(a, b, 2.0f));
    ExpectQuaternion(a, Quaternion::Lerp(a, b, -1.0f));
    ExpectQuaternion(b, Quaternion::Lerp(b, minusB, 0.5f));  // q against -q answers q
    const Quaternion mid = Quaternion::Lerp(a, minusB, 0.5f);  // -b flipped to b: the short way
    // Halfway to 90 degrees is 45. Without the flip, w would blend 1 with -0.7071 and x would
    // blend 0 with -0.7071, which normalises to -135 degrees, the long way round.
    ExpectQuaternion(Quaternion::AngleAxis(45.0f, Vector3{1, 0, 0}), mid);
    // Both ends have length 4, yet the result must have length 1, so normalising is not skipped
    // for equal ends.
    const Quaternion big{0.0f, 0.0f, 0.0f, 4.0f};
    ExpectQuaternion(Quaternion::get_identity(), Quaternion::Lerp(big, big, 0.5f));
}

TEST_F(QuaternionBindingsTest, InverseIsNotNormalised)
{
    // Only x, y and z change sign. The squared length 1 + 4 + 9 + 16 = 30 is not divided out.
    const Quaternion inverse = Quaternion::Inverse(Quaternion{1.0f, 2.0f, 3.0f, 4.0f});
    EXPECT_TRUE(inverse.Equals(Quaternion{-1.0f, -2.0f, -3.0f, 4.0f}));
}

TEST_F(QuaternionBindingsTest, EulerConversionsRoundTripTheRotation)
{
    // Holds angles outside 0..360 and an x of 90, where y and z turn about the same axis. The
    // angles read back may then differ from those given, so rotations are compared, not angles.
    const Vector3 cases[] = {{0, 0, 0}, {0, 90, 0}, {30, 45, 60}, {-10, 200, 370}, {60, -20, 10}, {90, 30, 0}};
    for (const Vector3& e : cases)
    {
        // Packs the three angles into one number for the failure message: {0, 90, 0} shows as
        // 90000.
        SCOPED_TRACE(e.x + e.y * 1000.0f + e.z * 1e6f);
        const Quaternion q = Quaternion::Euler(e);
        // z first, then x, then y.
        const Quaternion composed = Quaternion::op_Multiply(
            Quaternion::AngleAxis(e.y, Vector3{0, 1, 0}),
            Quaternion::op_Multiply(Quaternion::AngleAxis(e.x, Vector3{1, 0, 0}), Quaternion::AngleAxis(e.z, Vector3{0, 0, 1})));
        ExpectSameRotation(composed, q);
        ExpectSameRotation(q, Quaternion::Euler(q.get_eulerAngles()));
    }
    // A non-unit or tiny quaternion is normalised (or taken as the identity) before conversion.
    ExpectSameRotation(Quaternion::Euler(Quaternion{0, 0, 0, 1e-6f}.get_eulerAngles()), Quaternion::get_identity());
    // (0, 3, 0, 3) normalises to (0, 0.7071, 0, 0.7071), which is 90 degrees about y.
    ExpectSameRotation(Quaternion::Euler(Quaternion{0, 3, 0, 3}.get_eulerAngles()),
                       Quaternion::AngleAxis(90.0f, Vector3{0, 1, 0}));
}

TEST_F(QuaternionBindingsTest, FromToRotation)
{
    // A zero vector has no direction to turn from, so the answer is the identity.
    ExpectQuaternion(Quaternion::get_identity(), Quaternion::FromToRotation(Vector3{}, Vector3{1, 0, 0}));
    ExpectSameRotation(Quaternion::AngleAxis(90.0f, Vector3{0, 0, 1}),
                       Quaternion::FromToRotation(Vector3{3, 0, 0}, Vector3{0, 5, 0}));
}
} // namespace

namespace
{
TEST_F(QuaternionBindingsTest, Matrix4x4TRSTransformsScaleThenRotationThenTranslation)
{
    using VelmoEngine::Matrix4x4;
    const Matrix4x4 m = Matrix4x4::TRS(Vector3{1, 2, 3}, Quaternion::AngleAxis(90.0f, Vector3{0, 0, 1}), Vector3{2, 2, 2});
    // (1, 0, 0) scales to (2, 0, 0), turns to (0, 2, 0) and moves by (1, 2, 3) to (1, 4, 3).
    // Another order of the three steps would give another point.
    const Vector3 p = m.MultiplyPoint(Vector3{1, 0, 0});
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 4.0f, 1e-5f);
    EXPECT_NEAR(p.z, 3.0f, 1e-5f);
    // A vector is scaled and turned but not moved, so the result stays at (0, 2, 0).
    const Vector3 d = m.MultiplyVector(Vector3{1, 0, 0});
    EXPECT_NEAR(d.x, 0.0f, 1e-5f);
    EXPECT_NEAR(d.y, 2.0f, 1e-5f);
}
} // namespace
