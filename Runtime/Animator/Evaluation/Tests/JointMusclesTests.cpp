#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include "Runtime/Animation/Tests/AnimationBlobTestSupport.h"
#include "Runtime/Animator/Evaluation/JointMuscles.h"
#include "Runtime/Animator/Evaluation/XformMath.h"
#include "Runtime/Animator/Evaluation/Tests/XformTestSupport.h"

namespace jointmusclestest
{
using namespace tavrin::animation;
using tavrin::math::float4;

constexpr float kPi = 3.14159265358979f;

float4 Turn(float x, float y, float z, float radians)
{
    const float n = std::sqrt(x * x + y * y + z * z);
    const float s = std::sin(radians * 0.5f) / n;
    return float4(x * s, y * s, z * s, std::cos(radians * 0.5f));
}

float4 Mul(const float4& a, const float4& b)
{
    return float4(a.w * b.x + b.w * a.x + a.y * b.z - a.z * b.y, a.w * b.y + b.w * a.y + a.z * b.x - a.x * b.z,
                  a.w * b.z + b.w * a.z + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

float4 Conj(const float4& q) { return float4(-q.x, -q.y, -q.z, q.w); }

float4 Euler(float a, float b, float c) { return Mul(Mul(Turn(0, 0, 1, c), Turn(0, 1, 0, b)), Turn(1, 0, 0, a)); }

// v turned by unit q.
float4 Apply(const float4& q, const float4& v)
{
    const float4 r = Mul(Mul(q, float4(v.x, v.y, v.z, 0)), Conj(q));
    return float4(r.x, r.y, r.z, 0);
}

float Dot4(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// The same rotation: q or −q.
void ExpectSameRotation(const float4& expected, const float4& actual, const char* what, float tolerance)
{
    const float k = Dot4(expected, actual) < 0.0f ? -1.0f : 1.0f;
    xformtest::ExpectNear(expected, float4(k * actual.x, k * actual.y, k * actual.z, k * actual.w), what, tolerance);
}

// Node 0 without axes, node 1 with axes record 1 (identity frames, limits ±1,
// type 1 unless a test sets them).
struct Joint
{
    tavrin::memory::ChainedAllocator allocator{4096};
    Skeleton* skeleton = blobtest::MakeSkeleton(allocator, {-1, 0}, {1, 2}, true);
    SkeletonPose* pose = blobtest::MakePose(allocator, 2);

    Joint()
    {
        skeleton->m_Node[0].m_AxesId = -1;
        Set(1, float4(-1, -1, -1, 0), float4(1, 1, 1, 0));
    }
    Axes& axes() { return skeleton->m_AxesArray[1]; }
    void Set(UInt32 type, const float4& mn, const float4& mx)
    {
        axes().m_Type = type;
        axes().m_Limit.m_Min = mn;
        axes().m_Limit.m_Max = mx;
    }
    float4 Muscles(const float4& q, UInt32 node = 1)
    {
        pose->m_X[node].q = q;
        return NodeRotationToMuscles(*skeleton, *pose, node);
    }
    float4 Rotation(const float4& muscles, UInt32 node = 1)
    {
        NodeMusclesToRotation(*skeleton, *pose, muscles, node);
        return pose->m_X[node].q;
    }
};

const UInt32 kTypes[] = {0, 1, 2, 3};

TEST(JointMuscles, ANodeWithoutAxesUsesTheHalfAngleVector)
{
    Joint joint;
    const float4 q = Turn(1, 2, -1, 0.8f);
    // Node 0 has none; node 1 whose axes index leaves the array counts as having none too.
    for (UInt32 node : {0u, 1u})
    {
        if (node == 1)
            joint.skeleton->m_Node[1].m_AxesId = 2;
        joint.pose->m_X[node].t = float4(5, 6, 7, 0);
        xformtest::ExpectNear(float4(q.x / q.w, q.y / q.w, q.z / q.w, 0), joint.Muscles(q, node), "to muscles");
        xformtest::ExpectNear(xformtest::Normalized(float4(0.2f, -0.4f, 0.6f, 1)),
                              joint.Rotation(float4(0.2f, -0.4f, 0.6f, 9), node), "to rotation");
        EXPECT_TRUE(joint.pose->m_X[node].t == float4(5, 6, 7, 0)) << "translation untouched";
        xformtest::ExpectNear(float4(0, 0, 0, 1), NodeRestRotation(*joint.skeleton, node), "rest");
        float4 rotation = q;
        AimNodeAxis(*joint.skeleton, Turn(0, 1, 0, 1.0f), rotation, node);
        EXPECT_TRUE(rotation == q) << "aim leaves it";
    }
}

TEST(JointMuscles, NodesPastThePoseOrTheSkeletonAreNotTouched)
{
    Joint joint;
    joint.pose->count = 1;
    joint.pose->m_X[1].q = Turn(1, 0, 0, 0.5f);
    EXPECT_TRUE(NodeRotationToMuscles(*joint.skeleton, *joint.pose, 1) == float4(0, 0, 0, 0));
    NodeMusclesToRotation(*joint.skeleton, *joint.pose, float4(0.5f, 0, 0, 0), 1);
    EXPECT_TRUE(joint.pose->m_X[1].q == Turn(1, 0, 0, 0.5f));
    EXPECT_TRUE(NodeRestRotation(*joint.skeleton, 7) == float4(0, 0, 0, 1));
    float4 rotation = Turn(0, 0, 1, 0.3f);
    AimNodeAxis(*joint.skeleton, float4(0, 0, 0, 1), rotation, 7);
    EXPECT_TRUE(rotation == Turn(0, 0, 1, 0.3f));
}

TEST(JointMuscles, HalfARadianAboutXForEveryType)
{
    struct Case
    {
        float limit;
        float muscle;
    } cases[] = {{1.0f, 0.5f}, {2.0f, 0.25f}};
    for (const Case& c : cases)
        for (UInt32 type : kTypes)
        {
            Joint joint;
            joint.Set(type, float4(-c.limit, -c.limit, -c.limit, 0), float4(c.limit, c.limit, c.limit, 0));
            xformtest::ExpectNear(float4(c.muscle, 0, 0, 0), joint.Muscles(Turn(1, 0, 0, 0.5f)),
                                  ("type " + std::to_string(type) + " limit " + std::to_string(c.limit)).c_str());
        }
}

// Rotation → muscles → rotation in non-trivial frames and limits, and muscles →
// rotation → muscles; type 3 takes its muscles as angles, so its limits are ±1.
TEST(JointMuscles, RoundTripsForEveryType)
{
    const float4 angles[] = {{0, 0, 0, 0},       {0.3f, -0.5f, 0.8f, 0}, {-1.2f, 0.4f, -0.2f, 0},
                             {0.9f, 1.0f, -1.1f, 0}, {1.4f, 0, 0, 0},   {0, -1.3f, 0, 0},
                             {0, 0, 1.35f, 0},   {-0.7f, -0.6f, 0.5f, 0}};
    const float4 muscles[] = {{0.5f, -0.5f, 0.25f, 0}, {-1, 1, -1, 0}, {0.9f, 0.1f, -0.8f, 0}, {0, 0, 0, 0}};
    for (UInt32 type : kTypes)
    {
        Joint joint;
        Axes& axes = joint.axes();
        axes.m_PreQ = Turn(1, 2, 3, 0.7f);
        axes.m_PostQ = Turn(-1, 0.5f, 2, -1.1f);
        axes.m_Sgn = float4(1, -1, 1, -1);
        if (type == 3)
            joint.Set(type, float4(-1, -1, -1, 0), float4(1, 1, 1, 0));
        else
            joint.Set(type, float4(-1.2f, -0.8f, -1.5f, 0), float4(0.9f, 1.1f, 1.4f, 0));
        for (const float4& a : angles)
        {
            const float4 q = Mul(Mul(axes.m_PreQ, Euler(a.x, a.y, a.z)), Conj(axes.m_PostQ));
            const std::string what = "type " + std::to_string(type) + " angles " + std::to_string(a.x) + " " +
                                     std::to_string(a.y) + " " + std::to_string(a.z);
            const float4 m = joint.Muscles(q);
            EXPECT_EQ(0.0f, m.w) << what;
            ExpectSameRotation(q, joint.Rotation(m), what.c_str(), 1e-4f);
        }
        for (const float4& m : muscles)
        {
            joint.Rotation(m);
            xformtest::ExpectNear(m, NodeRotationToMuscles(*joint.skeleton, *joint.pose, 1),
                                  ("muscles, type " + std::to_string(type)).c_str(), 1e-4f);
        }
    }
}

TEST(JointMuscles, ZeroMusclesGiveTheRestRotation)
{
    Joint joint;
    joint.axes().m_PreQ = Turn(0, 1, 0, 0.6f);
    joint.axes().m_PostQ = Turn(1, 1, 0, -0.4f);
    const float4 rest = xformtest::Normalized(Mul(joint.axes().m_PreQ, Conj(joint.axes().m_PostQ)));
    xformtest::ExpectNear(rest, NodeRestRotation(*joint.skeleton, 1), "rest rotation");
    for (UInt32 type : kTypes)
    {
        joint.axes().m_Type = type;
        ExpectSameRotation(rest, joint.Rotation(float4(0, 0, 0, 0)), ("type " + std::to_string(type)).c_str(), 1e-6f);
        xformtest::ExpectNear(float4(0, 0, 0, 0), joint.Muscles(rest), "back", 1e-6f);
    }
}

// A rotation of exactly a limit about one axis is muscle ±1, and ±1 gives it
// back (not for Euler, whose muscles are taken back as angles).
TEST(JointMuscles, LimitsGiveOneAtTheLimit)
{
    const float4 mn(-0.6f, -1.1f, -0.3f, 0), mx(0.8f, 0.5f, 1.3f, 0);
    const float* lo = &mn.x;
    const float* hi = &mx.x;
    for (UInt32 type : kTypes)
        for (int axis = 0; axis < 3; ++axis)
            for (float side : {-1.0f, 1.0f})
            {
                Joint joint;
                joint.Set(type, mn, mx);
                const float angle = side < 0 ? lo[axis] : hi[axis];
                const float4 q = Turn(axis == 0, axis == 1, axis == 2, angle);
                float4 expected(0, 0, 0, 0);
                (&expected.x)[axis] = side;
                const std::string what = "type " + std::to_string(type) + " axis " + std::to_string(axis) +
                                         " side " + std::to_string(side);
                xformtest::ExpectNear(expected, joint.Muscles(q), what.c_str(), 1e-5f);
                if (type != 3)
                    ExpectSameRotation(q, joint.Rotation(expected), what.c_str(), 1e-5f);
            }
}

// Each axis by its own limit rule: 0 gives 0 both ways, a limit of the other
// sign passes the angle (or muscle) through.
TEST(JointMuscles, LimitRules)
{
    struct Case
    {
        const char* what;
        float mn, mx;
        float angle, muscle;
        float back; // the angle of muscle ±0.5 (the angle's sign)
    } cases[] = {
        {"negative angle, negative min", -0.5f, 1.0f, -0.25f, -0.5f, -0.25f},
        {"positive angle, positive max", -1.0f, 0.5f, 0.25f, 0.5f, 0.25f},
        {"zero min", 0.0f, 1.0f, -0.4f, 0.0f, 0.0f},
        {"zero max", -1.0f, 0.0f, 0.4f, 0.0f, 0.0f},
        {"positive min passes", 0.2f, 1.0f, -0.4f, -0.4f, -0.5f},
        {"negative max passes", -1.0f, -0.2f, 0.4f, 0.4f, 0.5f},
    };
    for (const Case& c : cases)
        for (int axis = 0; axis < 3; ++axis)
        {
            Joint joint;
            Limit& limit = joint.axes().m_Limit;
            (&limit.m_Min.x)[axis] = c.mn;
            (&limit.m_Max.x)[axis] = c.mx;
            const float4 q = Turn(axis == 0, axis == 1, axis == 2, c.angle);
            const std::string what = std::string(c.what) + ", axis " + std::to_string(axis);
            const float4 m = joint.Muscles(q);
            EXPECT_NEAR(c.muscle, (&m.x)[axis], 1e-5f) << what;
            float4 muscles(0, 0, 0, 0);
            (&muscles.x)[axis] = c.angle < 0 ? -0.5f : 0.5f;
            ExpectSameRotation(Turn(axis == 0, axis == 1, axis == 2, c.back), joint.Rotation(muscles), what.c_str(),
                               1e-5f);
        }
}

// Type 1 splits r = swing · twist, type 2 r = twist · swing: the twist about X
// is the x muscle whatever the swing, the swing axis's parts the y and z muscles.
TEST(JointMuscles, TwistAndSwingSplit)
{
    struct Case
    {
        float twist, swing, direction;
    } cases[] = {{0.0f, 0.0f, 0.0f},  {0.7f, 0.0f, 0.0f},  {0.0f, 0.8f, 0.0f},  {0.0f, -0.6f, 1.5707964f},
                 {0.5f, 0.9f, 0.6f},  {-0.9f, 0.4f, 2.5f}, {1.2f, -1.0f, -0.8f}, {-0.3f, 1.1f, 3.9f}};
    for (UInt32 type : {1u, 2u})
        for (const Case& c : cases)
        {
            Joint joint;
            joint.Set(type, float4(-2, -2, -2, 0), float4(2, 2, 2, 0));
            const float4 twist = Turn(1, 0, 0, c.twist);
            const float4 swing = Turn(0, std::cos(c.direction), std::sin(c.direction), c.swing);
            const float4 q = type == 1 ? Mul(swing, twist) : Mul(twist, swing);
            const float tanHalf = std::tan(c.swing * 0.5f);
            const float4 angles(c.twist, 2.0f * std::atan(std::cos(c.direction) * tanHalf),
                                2.0f * std::atan(std::sin(c.direction) * tanHalf), 0);
            const std::string what = "type " + std::to_string(type) + " twist " + std::to_string(c.twist) +
                                     " swing " + std::to_string(c.swing) + " dir " + std::to_string(c.direction);
            xformtest::ExpectNear(float4(angles.x / 2, angles.y / 2, angles.z / 2, 0), joint.Muscles(q),
                                  what.c_str());
        }
}

TEST(JointMuscles, EulerNearGimbalLockTakesTheSingularFormulas)
{
    Joint joint;
    joint.Set(3, float4(-1, -1, -1, 0), float4(1, 1, 1, 0));
    // −90° about Y: s = 0.5; +90°: s = −0.5. The x angle survives either way.
    xformtest::ExpectNear(float4(0, -kPi / 2, 0, 0), joint.Muscles(Turn(0, 1, 0, -kPi / 2)), "minus 90");
    xformtest::ExpectNear(float4(0.3f, -kPi / 2, 0, 0), joint.Muscles(Mul(Turn(0, 1, 0, -kPi / 2), Turn(1, 0, 0, 0.3f))),
                          "minus 90 after x");
    xformtest::ExpectNear(float4(0.3f, kPi / 2, 0, 0), joint.Muscles(Mul(Turn(0, 1, 0, kPi / 2), Turn(1, 0, 0, 0.3f))),
                          "plus 90 after x");
    // Just inside the lock the regular formula still recovers the angles.
    xformtest::ExpectNear(float4(0.2f, -1.55f, 0.1f, 0), joint.Muscles(Euler(0.2f, -1.55f, 0.1f)), "near", 1e-4f);
}

TEST(JointMuscles, SignsFlipTheMusclesExceptForEuler)
{
    const float4 q = Euler(0.3f, -0.4f, 0.5f);
    for (UInt32 type : kTypes)
    {
        Joint joint;
        joint.axes().m_Type = type;
        const float4 plain = joint.Muscles(q);
        const float4 plainRotation = joint.Rotation(float4(0.3f, 0.2f, -0.6f, 0));
        joint.axes().m_Sgn = float4(-1, 1, -0.0f, 1);
        const float4 flipped = type == 3 ? plain : float4(-plain.x, plain.y, -plain.z, 0);
        const std::string what = "type " + std::to_string(type);
        xformtest::ExpectNear(flipped, joint.Muscles(q), what.c_str());
        // Back: the flipped muscles give the plain rotation.
        const float4 back = type == 3 ? float4(0.3f, 0.2f, -0.6f, 0) : float4(-0.3f, 0.2f, 0.6f, 0);
        ExpectSameRotation(plainRotation, joint.Rotation(back), what.c_str(), 1e-6f);
    }
}

// A half turn has w exactly 0: 1e-6 stands in, so the angle is just below π.
TEST(JointMuscles, AHalfTurnUsesATinyW)
{
    for (UInt32 type : kTypes)
    {
        Joint joint;
        joint.Set(type, float4(-4, -4, -4, 0), float4(4, 4, 4, 0));
        const float4 m = joint.Muscles(float4(1, 0, 0, 0));
        EXPECT_NEAR(kPi / 4, m.x, 1e-5f) << "type " << type;
        EXPECT_NEAR(0.0f, m.y, 1e-6f) << "type " << type;
        EXPECT_NEAR(0.0f, m.z, 1e-6f) << "type " << type;
    }
}

TEST(JointMuscles, AZeroLengthRotationGivesZeroMuscles)
{
    for (UInt32 type : kTypes)
    {
        Joint joint;
        joint.axes().m_Type = type;
        joint.axes().m_PreQ = Turn(0, 0, 1, 0.5f);
        EXPECT_TRUE(joint.Muscles(float4(0, 0, 0, 0)) == float4(0, 0, 0, 0)) << "type " << type;
    }
}

// Back to a rotation the half-angle tangent is a rational approximation: close
// at 1.5 rad, 0.2 % off at 3, saturated from π on.
TEST(JointMuscles, TheTangentApproximation)
{
    struct Case
    {
        float angle, lowest, highest; // bounds of the rotation's x / w
    } cases[] = {
        {1.5f, std::tan(0.75f) * (1 - 1e-6f), std::tan(0.75f) * (1 + 1e-6f)},
        {3.0f, std::tan(1.5f) * (1 - 0.003f), std::tan(1.5f) * (1 - 0.001f)},
        // π halves to the float next to π/2; past it the half angle is clamped,
        // closer to π/2 below zero than above.
        {3.1415927f, 3825.0f, 3840.0f},
        {5.0f, 3840.0f, 3855.0f},
        {-5.0f, -3825.0f, -3810.0f},
    };
    for (const Case& c : cases)
    {
        Joint joint;
        joint.Set(0, float4(-1, -1, -1, 0), float4(1, 1, 1, 0));
        const float4 q = joint.Rotation(float4(c.angle, 0, 0, 0));
        EXPECT_GE(q.x / q.w, c.lowest) << c.angle;
        EXPECT_LE(q.x / q.w, c.highest) << c.angle;
    }
}

// The half angle is rounded to the float grid of π/2 (steps of 2⁻²³) before
// its tangent: a tiny angle rounds to 0 or to one step (not to half the angle).
TEST(JointMuscles, TheHalfAngleIsRoundedToTheGridOfHalfPi)
{
    struct Case
    {
        float angle, x; // the rotation's x
    } cases[] = {{1e-7f, 0.0f}, {-1e-7f, 0.0f}, {2.5e-7f, 0x1p-23f}, {-2.5e-7f, -0x1p-23f}};
    for (const Case& c : cases)
    {
        Joint joint;
        joint.Set(0, float4(-1, -1, -1, 0), float4(1, 1, 1, 0));
        const float4 q = joint.Rotation(float4(c.angle, 0, 0, 0));
        if (c.x == 0.0f)
            EXPECT_EQ(0.0f, q.x) << c.angle;
        else
            EXPECT_NEAR(c.x, q.x, 1e-13f) << c.angle;
        EXPECT_EQ(1.0f, q.w) << c.angle;
    }
}

// Muscles past the limits stay finite: the half angle is clamped just past π/2.
TEST(JointMuscles, LargeMusclesSaturate)
{
    for (UInt32 type : {0u, 1u, 2u})
        for (float m : {3.0f, 3.1415927f, 10.0f, -10.0f, 1e30f})
        {
            Joint joint;
            joint.axes().m_Type = type;
            const float4 q = joint.Rotation(float4(m, m, -m, 0));
            EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w))
                << "type " << type << " muscle " << m;
            EXPECT_NEAR(1.0f, Dot4(q, q), 1e-5f) << "type " << type << " muscle " << m;
        }
}

// The aimed rotation points the bone axis (X of the post frame) like the
// target does, by the shortest arc (its axis is perpendicular to the old bone axis).
TEST(JointMuscles, AimPointsTheBoneAxisAndKeepsTheTwist)
{
    struct Case
    {
        float4 rotation, target;
    } cases[] = {
        {Turn(0, 0, 1, 0.3f), Turn(0, 1, 0, 1.2f)},
        {Turn(1, 2, 3, 1.0f), Turn(-2, 1, 0.5f, 2.0f)},
        {Turn(0, 1, 1, -0.4f), Turn(1, 0, 0, 2.5f)},
        {float4(0, 0, 0, 1), Turn(0, 0, 1, 3.0f)},
    };
    Joint joint;
    joint.axes().m_PostQ = Turn(1, -1, 2, 0.9f);
    const float4 post = joint.axes().m_PostQ;
    for (const Case& c : cases)
    {
        float4 rotation = c.rotation;
        AimNodeAxis(*joint.skeleton, c.target, rotation, 1);
        const float4 wanted = Apply(Mul(c.target, post), float4(1, 0, 0, 0));
        xformtest::ExpectNear(wanted, Apply(Mul(rotation, post), float4(1, 0, 0, 0)), "bone axis", 1e-5f);
        const float4 turn = Mul(rotation, Conj(c.rotation));
        const float4 before = Apply(Mul(c.rotation, post), float4(1, 0, 0, 0));
        EXPECT_NEAR(0.0f, turn.x * before.x + turn.y * before.y + turn.z * before.z, 1e-5f) << "no turn about the axis";
        EXPECT_NEAR(1.0f, Dot4(rotation, rotation), 1e-6f);
    }
}

TEST(JointMuscles, AimOfAnUnnormalisedRotationIsUnit)
{
    Joint joint;
    float4 rotation(0, 0, 0, 2);
    AimNodeAxis(*joint.skeleton, Turn(0, 0, 1, 0.8f), rotation, 1);
    EXPECT_NEAR(1.0f, Dot4(rotation, rotation), 1e-6f);
    ExpectSameRotation(Turn(0, 0, 1, 0.8f), rotation, "aimed", 1e-5f);
}

// Opposite bone axes have no shortest arc: the rotation stays as it was, also
// when they are opposite only up to rounding (a half turn built from π in float).
TEST(JointMuscles, AimWithOppositeAxesLeavesTheRotation)
{
    Joint joint;
    // Half turns about z and y, and the zero quaternion, all turn X onto −X.
    for (const float4& target : {float4(0, 0, 1, 0), float4(0, 1, 0, 0), float4(0, 0, 0, 0), Turn(0, 0, 1, kPi),
                                 Turn(0, 1, 0, -kPi), Turn(0, 0.6f, 0.8f, kPi)})
    {
        float4 rotation(0, 0, 0, 1);
        AimNodeAxis(*joint.skeleton, target, rotation, 1);
        EXPECT_TRUE(rotation == float4(0, 0, 0, 1)) << target.x << " " << target.y << " " << target.z << " "
                                                    << target.w;
    }
}

// The shared vector helpers the joint, limb and look-at code turn with.
TEST(XformHelpers, ShortestArcAndItsOneRuleForOpposites)
{
    struct Case
    {
        const char* what;
        float4 from, to;
        bool arc;
    } cases[] = {
        {"same direction", float4(2, 0, 0, 0), float4(0.5f, 0, 0, 0), true},
        {"perpendicular", float4(0, 3, 0, 0), float4(0, 0, 2, 0), true},
        {"a wide turn", float4(1, 1, 0, 0), float4(-1, 0.2f, 0.3f, 0), true},
        {"0.002 rad short of opposite", float4(1, 0, 0, 0), float4(-1, 0.002f, 0, 0), true},
        {"a zero vector", float4(0, 0, 0, 0), float4(1, 2, 3, 0), false},
        {"opposite", float4(1, -2, 0.5f, 0), float4(-2, 4, -1, 0), false},
        {"0.001 rad short of opposite", float4(1, 0, 0, 0), float4(-1, 0.001f, 0, 0), false},
        {"opposite up to rounding", float4(0.1f, 0.7f, -0.3f, 0), float4(-0.3f, -2.1f, 0.9f, 0), false},
    };
    for (const Case& c : cases)
    {
        float4 arc(7, 7, 7, 7);
        ASSERT_EQ(c.arc, xmath::ShortestArc(c.from, c.to, arc)) << c.what;
        if (!c.arc)
        {
            EXPECT_TRUE(arc == float4(7, 7, 7, 7)) << c.what << ": untouched";
            continue;
        }
        EXPECT_NEAR(1.0f, Dot4(arc, arc), 1e-6f) << c.what;
        // It turns from onto to's direction, about an axis perpendicular to both.
        xformtest::ExpectNear(xformtest::Normalized(c.to), xformtest::Normalized(Apply(arc, c.from)), c.what, 1e-4f);
        EXPECT_NEAR(0.0f, arc.x * c.from.x + arc.y * c.from.y + arc.z * c.from.z, 1e-5f) << c.what;
    }
    // Unnormalised: (from × to, from·to + |from|·|to|).
    float4 arc;
    ASSERT_TRUE(xmath::ArcBetween(float4(2, 0, 0, 0), float4(0, 3, 0, 0), arc));
    EXPECT_TRUE(arc == float4(0, 0, 6, 6));
    EXPECT_EQ(0.0f, xmath::Sqrt(0.0f));
    EXPECT_EQ(5.0f, xmath::Length(float4(3, 0, 4, 0)));
    EXPECT_TRUE(xmath::Cross(float4(1, 0, 0, 5), float4(0, 1, 0, 6)) == float4(0, 0, 1, 0));
}

// A rotation scaled to a length too short to normalise is the identity; just
// above that it is a unit rotation.
TEST(XformHelpers, ScaleRotationOfNoLengthIsTheIdentity)
{
    struct Case
    {
        float4 q;
        float k;
        float4 expected;
    } cases[] = {
        {float4(1, 0, 0, 0), 0.0f, float4(0, 0, 0, 1)},
        {float4(1e-20f, 0, 0, 0), 1.0f, float4(0, 0, 0, 1)},
        {float4(0, 1e-19f, 0, 0), 1.0f, float4(0, 0, 0, 1)},
        {float4(0, 0, 1, 0), 1e-30f, float4(0, 0, 0, 1)},
        {float4(0, 0, 2e-19f, 0), 1.0f, float4(0, 0, 1, 0)},
        {float4(0, 0.6f, 0, 0.8f), 0.5f, xformtest::Normalized(float4(0, 0.3f, 0, 0.8f))},
    };
    for (const Case& c : cases)
    {
        const float4 q = xmath::ScaleRotation(c.q, c.k);
        xformtest::ExpectNear(c.expected, q, "scaled rotation", 1e-6f);
        EXPECT_NEAR(1.0f, Dot4(q, q), 1e-6f);
    }
}

} // namespace jointmusclestest
