#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include "Runtime/Animation/Tests/AnimationBlobTestSupport.h"
#include "Runtime/Animator/Evaluation/JointMuscles.h"
#include "Runtime/Animator/Evaluation/LimbIK.h"
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"
#include "Runtime/Animator/Evaluation/Tests/HumanFixture.h"
#include "Runtime/Animator/Evaluation/Tests/XformTestSupport.h"

namespace limbiktest
{
using namespace tavrin::animation;
using tavrin::math::float4;
using tavrin::math::xform;

float4 Turn(float x, float y, float z, float radians)
{
    const float n = std::sqrt(x * x + y * y + z * z);
    const float s = std::sin(radians * 0.5f) / n;
    return float4(x * s, y * s, z * s, std::cos(radians * 0.5f));
}

float4 Minus(const float4& a, const float4& b) { return float4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
float Length(const float4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w); }
float4 Direction(const float4& v) { return xformtest::Normalized(v); }
float Dot4(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

bool Finite(const SkeletonPose& pose)
{
    for (UInt32 i = 0; i < pose.count; ++i)
    {
        const float* f = &pose.m_X[i].t.x;
        for (int k = 0; k < 12; ++k)
            if (!std::isfinite(f[k]))
                return false;
    }
    return true;
}

// A three-node limb under a moved and turned root: top at the root, the upper
// bone 1 along x, the lower 0.8, the mid bent 0.6 rad about z (its bend muscle).
// Every node has axes: identity frames, type 1, limits ±1.
struct Limb
{
    enum : UInt32 { kRoot, kTop, kMid, kEnd, kCount };
    tavrin::memory::ChainedAllocator allocator{8192};
    Skeleton* skeleton = blobtest::MakeSkeleton(allocator, {-1, 0, 1, 2}, {1, 2, 3, 4}, true);
    SkeletonPose* local = blobtest::MakePose(allocator, kCount);
    SkeletonPose* global = blobtest::MakePose(allocator, kCount);
    UInt32 top = kTop, mid = kMid, end = kEnd;

    virtual ~Limb() = default;
    Limb()
    {
        for (UInt32 i = 0; i < kCount; ++i)
        {
            Axes& axes = skeleton->m_AxesArray[i];
            axes.m_Type = 1;
            axes.m_Limit.m_Min = float4(-1, -1, -1, 0);
            axes.m_Limit.m_Max = float4(1, 1, 1, 0);
        }
        local->m_X[kRoot].t = float4(0.5f, 1.0f, -0.2f, 0);
        local->m_X[kRoot].q = Turn(1, 1, 0, 0.7f);
        local->m_X[kTop].t = float4(0, 0, 0, 0);
        local->m_X[kTop].q = Turn(0, 1, 0, 0.2f);
        local->m_X[kMid].t = float4(1, 0, 0, 0);
        local->m_X[kMid].q = Turn(0, 0, 1, 0.6f);
        local->m_X[kEnd].t = float4(0.8f, 0, 0, 0);
        Refresh();
    }
    void Refresh() { SkeletonPoseComputeGlobal(*skeleton, *local, *global); }
    const float4& T() const { return global->m_X[top].t; }
    const float4& E() const { return global->m_X[end].t; }
    float Reach() const { return Length(Minus(global->m_X[mid].t, T())) + Length(Minus(E(), global->m_X[mid].t)); }
    // The solve as the IK pass calls it, then the caller's recomputation.
    float4 Solve(const float4& goal, float weight)
    {
        SolveLimbIK(*skeleton, top, mid, end, goal, weight, *local, *global);
        Refresh();
        return E();
    }
};

// The fixture's left leg and right arm, their mid bent by its bend muscle.
struct FixtureLimb : Limb
{
    humantest::HumanFixture human;

    FixtureLimb(UInt32 t, UInt32 m, UInt32 e)
    {
        skeleton = human.skeleton;
        local = human.NewPose();
        global = human.NewPose();
        top = t;
        mid = m;
        end = e;
        NodeMusclesToRotation(*skeleton, *local, float4(0, 0, 0.5f, 0), mid);
        Refresh();
    }
};

// Goals at fractions of the reach, in directions about the top.
struct Goal
{
    float4 direction;
    float fraction;
};
const Goal kReachable[] = {
    {{1, 0.4f, 0, 0}, 0.8f},    {{0.3f, -0.9f, 0.6f, 0}, 0.5f}, {{-1, 0.2f, -0.7f, 0}, 0.95f},
    {{0, 0, 1, 0}, 0.99f},      {{0.5f, 0.5f, 0.5f, 0}, 0.3f},  {{0, -1, 0, 0}, 0.7f},
    {{-0.2f, 0.1f, 1, 0}, 0.15f},
};

float4 GoalOf(const Limb& limb, const Goal& g, float reach)
{
    const float4 d = Direction(g.direction);
    const float k = g.fraction * reach;
    return float4(limb.T().x + d.x * k, limb.T().y + d.y * k, limb.T().z + d.z * k, 0);
}

TEST(LimbIK, ReachesAReachableGoal)
{
    for (int which = 0; which < 3; ++which)
        for (const Goal& g : kReachable)
        {
            std::unique_ptr<Limb> limb = which == 0   ? std::make_unique<Limb>()
                                         : which == 1 ? std::make_unique<FixtureLimb>(humantest::kLeftUpperLeg,
                                                                                      humantest::kLeftLowerLeg,
                                                                                      humantest::kLeftFoot)
                                                      : std::make_unique<FixtureLimb>(humantest::kRightUpperArm,
                                                                                      humantest::kRightLowerArm,
                                                                                      humantest::kRightHand);
            const float a = Length(Minus(limb->global->m_X[limb->mid].t, limb->T()));
            const float b = Length(Minus(limb->E(), limb->global->m_X[limb->mid].t));
            // Closer than |a − b| the lower bone cannot fold back far enough.
            if (g.fraction * (a + b) < std::fabs(a - b) + 1e-3f)
                continue;
            const float4 goal = GoalOf(*limb, g, a + b);
            const std::string what = "limb " + std::to_string(which) + " fraction " + std::to_string(g.fraction);
            xformtest::ExpectNear(goal, limb->Solve(goal, 1.0f), what.c_str(), 1e-4f);
            EXPECT_TRUE(Finite(*limb->local)) << what;
        }
}

// The bend turns the mid in the limb's plane after dropping its side muscle:
// the twist muscle stays, the side muscle ends at 0.
TEST(LimbIK, TheMidKeepsItsTwistAndLosesItsSideMuscle)
{
    for (const Goal& g : kReachable)
    {
        Limb limb;
        NodeMusclesToRotation(*limb.skeleton, *limb.local, float4(0.3f, 0.4f, 0.5f, 0), Limb::kMid);
        limb.Refresh();
        const float4 goal = GoalOf(limb, g, limb.Reach());
        xformtest::ExpectNear(goal, limb.Solve(goal, 1.0f), "reached", 1e-4f);
        const float4 m = NodeRotationToMuscles(*limb.skeleton, *limb.local, Limb::kMid);
        EXPECT_NEAR(0.3f, m.x, 1e-4f);
        EXPECT_NEAR(0.0f, m.y, 1e-4f);
    }
}

// Weight 0 keeps both rotations (the top's perhaps negated): the flattening does not survive.
TEST(LimbIK, WeightZeroKeepsTheRotations)
{
    for (const Goal& g : kReachable)
    {
        Limb limb;
        limb.local->m_X[Limb::kMid].q = xformtest::Normalized(float4(0.1f, 0.2f, 0.3f, 0.9f));
        limb.Refresh();
        const float4 top = limb.local->m_X[Limb::kTop].q, mid = limb.local->m_X[Limb::kMid].q;
        limb.Solve(GoalOf(limb, g, limb.Reach()), 0.0f);
        xformtest::ExpectNear(mid, limb.local->m_X[Limb::kMid].q, "mid", 1e-6f);
        const float4 q = limb.local->m_X[Limb::kTop].q;
        const float k = Dot4(top, q) < 0 ? -1.0f : 1.0f;
        xformtest::ExpectNear(top, float4(k * q.x, k * q.y, k * q.z, k * q.w), "top", 1e-6f);
    }
}

float4 Blend(const float4& from, const float4& to, float k)
{
    const float sign = Dot4(from, to) < 0 ? -1.0f : 1.0f;
    return xformtest::Normalized(float4(from.x + k * (sign * to.x - from.x), from.y + k * (sign * to.y - from.y),
                                        from.z + k * (sign * to.z - from.z), from.w + k * (sign * to.w - from.w)));
}

// The mid moves linearly with the weight towards its full bend; the top by
// 1 − (1 − w)⁴ towards its full aim (a straight limb, whose mid stays, shows it alone).
TEST(LimbIK, WeightsBlendTheMidLinearlyAndTheTopSteeply)
{
    const float4 goal(0.2f, 1.9f, 0.6f, 0);
    // Local rotations stored with the other sign than their globals (the
    // same rotations): the blends must take the near side.
    auto negative = [](Limb& limb, UInt32 node) {
        limb.Refresh();
        const float4 q = limb.local->m_X[node].q;
        limb.local->m_X[node].q = float4(-q.x, -q.y, -q.z, -q.w);
    };
    Limb full;
    negative(full, Limb::kMid);
    const float4 mid0 = full.local->m_X[Limb::kMid].q;
    full.Solve(goal, 1.0f);
    Limb straightFull;
    straightFull.local->m_X[Limb::kMid].q = float4(0, 0, 0, 1);
    negative(straightFull, Limb::kTop);
    const float4 top0 = straightFull.local->m_X[Limb::kTop].q;
    straightFull.Solve(goal, 1.0f);
    for (float w : {0.25f, 0.5f, 0.8f})
    {
        Limb limb;
        negative(limb, Limb::kMid);
        limb.Solve(goal, w);
        xformtest::ExpectNear(Blend(mid0, full.local->m_X[Limb::kMid].q, w), limb.local->m_X[Limb::kMid].q, "mid",
                              1e-5f);
        Limb straight;
        straight.local->m_X[Limb::kMid].q = float4(0, 0, 0, 1);
        negative(straight, Limb::kTop);
        straight.Solve(goal, w);
        const float e = std::pow(1.0f - w, 4.0f);
        const float4 expected = Blend(straightFull.local->m_X[Limb::kTop].q, top0, e);
        const float4 q = straight.local->m_X[Limb::kTop].q;
        const float k = Dot4(expected, q) < 0 ? -1.0f : 1.0f;
        xformtest::ExpectNear(expected, float4(k * q.x, k * q.y, k * q.z, k * q.w), "top", 1e-5f);
    }
}

// Past the reach the limb ends straight, pointing at the goal.
TEST(LimbIK, AGoalOutOfReachStraightensTheLimb)
{
    for (const Goal& g : kReachable)
    {
        Limb limb;
        const float reach = limb.Reach();
        const float4 goal = GoalOf(limb, Goal{g.direction, 1.5f}, reach);
        const float4 end = limb.Solve(goal, 1.0f);
        EXPECT_NEAR(reach, Length(Minus(end, limb.T())), 1e-4f);
        xformtest::ExpectNear(Direction(Minus(goal, limb.T())), Direction(Minus(end, limb.T())), "aim", 1e-4f);
    }
}

// No bend axis, no aim direction, a bone of no length: the bend or the aim is
// skipped and the poses stay finite.
TEST(LimbIK, DegenerateLimbsSkipTheBendOrTheAim)
{
    {
        Limb straight;
        straight.local->m_X[Limb::kMid].q = float4(0, 0, 0, 1);
        straight.Refresh();
        const float4 goal = GoalOf(straight, Goal{float4(0, 1, 1, 0), 0.5f}, straight.Reach());
        const float4 end = straight.Solve(goal, 1.0f);
        EXPECT_TRUE(Finite(*straight.local) && Finite(*straight.global));
        // Not bent, still aimed.
        EXPECT_NEAR(1.8f, Length(Minus(end, straight.T())), 1e-4f);
        xformtest::ExpectNear(Direction(Minus(goal, straight.T())), Direction(Minus(end, straight.T())), "aim",
                              1e-4f);
    }
    // A goal at the top, or behind it from the end of a straight limb (opposite
    // up to rounding): no aiming direction.
    for (const float behind : {0.0f, 0.37f, 1.3f})
    {
        Limb noAim;
        if (behind > 0.0f)
        {
            noAim.local->m_X[Limb::kMid].q = float4(0, 0, 0, 1);
            noAim.Refresh();
        }
        const float4 u = Minus(noAim.E(), noAim.T());
        const float4 goal(noAim.T().x - behind * u.x, noAim.T().y - behind * u.y, noAim.T().z - behind * u.z, 0);
        const float4 before = noAim.global->m_X[Limb::kTop].q;
        noAim.Solve(goal, 1.0f);
        EXPECT_TRUE(Finite(*noAim.local) && Finite(*noAim.global)) << behind;
        xformtest::ExpectNear(before, noAim.global->m_X[Limb::kTop].q, "top not aimed", 1e-5f);
    }
    for (UInt32 bone : {UInt32(Limb::kMid), UInt32(Limb::kEnd)})
    {
        Limb shortBone;
        shortBone.local->m_X[bone].t = float4(0, 0, 0, 0);
        shortBone.Refresh();
        shortBone.Solve(GoalOf(shortBone, Goal{float4(1, 1, 0, 0), 0.5f}, 1.0f), 1.0f);
        EXPECT_TRUE(Finite(*shortBone.local) && Finite(*shortBone.global)) << "bone " << bone;
    }
}

TEST(LimbIK, NodesPastThePoseAreNotTouched)
{
    Limb limb;
    limb.local->count = 3;
    limb.global->count = 3;
    xform before[Limb::kCount], beforeGlobal[Limb::kCount];
    std::memcpy(before, limb.local->m_X.Get(), sizeof(before));
    std::memcpy(beforeGlobal, limb.global->m_X.Get(), sizeof(beforeGlobal));
    SolveLimbIK(*limb.skeleton, Limb::kTop, Limb::kMid, Limb::kEnd, float4(1, 1, 1, 0), 1.0f, *limb.local,
                *limb.global);
    StretchLimb(Limb::kTop, Limb::kMid, Limb::kEnd, float4(9, 9, 9, 0), float4(0.2f, 0.2f, 0.2f, 0.2f), *limb.local,
                *limb.global);
    EXPECT_EQ(0, std::memcmp(before, limb.local->m_X.Get(), sizeof(before)));
    EXPECT_EQ(0, std::memcmp(beforeGlobal, limb.global->m_X.Get(), sizeof(beforeGlobal)));
}

// Bones of 1 and 1 along x; the goal at distance D from the top (along y: only
// the distance counts); the factor on the mid's and end's local translations.
TEST(LimbIK, StretchStartsNearReach)
{
    struct Case
    {
        float k, distance, factor;
    } cases[] = {
        {0.05f, 1.0f, 1.0f},  {0.05f, 1.89f, 1.0f},       {0.05f, 1.9f, 1.0f}, {0.05f, 2.0f, 1.0125f},
        {0.05f, 2.1f, 1.05f}, {0.05f, 3.0f, 1.05f},       {0.2f, 1.6f, 1.0f},  {0.2f, 1.95f, 1.03828125f},
        {0.0f, 3.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        Limb limb;
        limb.local->m_X[Limb::kRoot] = xform();
        limb.local->m_X[Limb::kTop].q = float4(0, 0, 0, 1);
        limb.local->m_X[Limb::kMid].q = float4(0, 0, 0, 1);
        limb.local->m_X[Limb::kEnd].t = float4(1, 0, 0, 0);
        limb.Refresh();
        StretchLimb(Limb::kTop, Limb::kMid, Limb::kEnd, float4(0, c.distance, 0, 0),
                    float4(c.k, c.k, c.k, c.k), *limb.local, *limb.global);
        const std::string what = "k " + std::to_string(c.k) + " D " + std::to_string(c.distance);
        xformtest::ExpectNear(float4(c.factor, 0, 0, 0), limb.local->m_X[Limb::kMid].t, what.c_str(), 1e-5f);
        xformtest::ExpectNear(float4(c.factor, 0, 0, 0), limb.local->m_X[Limb::kEnd].t, what.c_str(), 1e-5f);
        EXPECT_TRUE(limb.local->m_X[Limb::kTop].t == float4(0, 0, 0, 0)) << what;
    }
}

// A top scaled to nothing puts all three nodes at one place: nothing to stretch.
TEST(LimbIK, ALimbOfNoLengthDoesNotStretch)
{
    Limb limb;
    limb.local->m_X[Limb::kTop].s = float4(0, 0, 0, 1);
    limb.Refresh();
    for (const float4& goal : {limb.T(), float4(3, 3, 3, 0)})
    {
        StretchLimb(Limb::kTop, Limb::kMid, Limb::kEnd, goal, float4(0.05f, 0.05f, 0.05f, 0.05f), *limb.local,
                    *limb.global);
        EXPECT_TRUE(limb.local->m_X[Limb::kMid].t == float4(1, 0, 0, 0));
        EXPECT_TRUE(limb.local->m_X[Limb::kEnd].t == float4(0.8f, 0, 0, 0));
    }
}

// Stretch then solve, as the IK pass does: a goal well inside keeps the bones'
// lengths, one just past the reach is reached by stretching, one far past
// stretches by the most and points the straight limb at it.
TEST(LimbIK, StretchesOnlyNearReachAndThenReaches)
{
    struct Case
    {
        float fraction;
        float factor;
        bool reached;
    } cases[] = {{0.5f, 1.0f, true}, {0.9f, 1.0f, true}, {0.99f, 1.0f + 0.05f * 0.16f, true},
                 {1.04f, 1.0f + 0.05f * 0.81f, true}, {1.3f, 1.05f, false}};
    for (const Case& c : cases)
    {
        FixtureLimb leg(humantest::kLeftUpperLeg, humantest::kLeftLowerLeg, humantest::kLeftFoot);
        const float4 lower = leg.local->m_X[leg.mid].t, foot = leg.local->m_X[leg.end].t;
        const float reach = leg.Reach();
        const float4 goal = GoalOf(leg, Goal{float4(0.2f, -1, 0.3f, 0), c.fraction}, reach);
        StretchLimb(leg.top, leg.mid, leg.end, goal, float4(0.05f, 0.05f, 0.05f, 0.05f), *leg.local, *leg.global);
        SkeletonPoseComputeGlobalChain(*leg.skeleton, *leg.local, *leg.global, SInt32(leg.end), SInt32(leg.top));
        const std::string what = "fraction " + std::to_string(c.fraction);
        EXPECT_NEAR(c.factor * Length(lower), Length(leg.local->m_X[leg.mid].t), 1e-5f) << what;
        EXPECT_NEAR(c.factor * Length(foot), Length(leg.local->m_X[leg.end].t), 1e-5f) << what;
        const float4 end = leg.Solve(goal, 1.0f);
        if (c.reached)
            xformtest::ExpectNear(goal, end, what.c_str(), 1e-4f);
        else
            xformtest::ExpectNear(Direction(Minus(goal, leg.T())), Direction(Minus(end, leg.T())), what.c_str(),
                                  1e-4f);
    }
}

} // namespace limbiktest
