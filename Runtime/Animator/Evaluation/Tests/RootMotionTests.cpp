#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Animation/Tests/AnimationBlobTestSupport.h"
#include "Runtime/Animator/Evaluation/ClipSampling.h"
#include "Runtime/Animator/Evaluation/ClipTime.h"
#include "Runtime/Animator/Evaluation/MotionOutput.h"
#include "Runtime/Animator/Evaluation/RootMotion.h"
#include "Runtime/Animator/Evaluation/Tests/XformTestSupport.h"

namespace rootmotiontest
{
using xformtest::ExpectNear;
using namespace tavrin::animation;
using tavrin::math::float4;
using tavrin::math::xform;

const float kHalf = 0.70710678f;

struct Frame
{
    float tx, ty, tz, qx, qy, qz, qw;
};

xform ToXform(const Frame& f)
{
    xform x;
    x.t = float4(f.tx, f.ty, f.tz, 0.0f);
    x.q = float4(f.qx, f.qy, f.qz, f.qw);
    return x;
}

// A clip over normalized [0, 1] whose seven motion curves (MotionT, MotionQ)
// are dense frames from first to last, interpolated linearly.
struct MotionClip
{
    tavrin::memory::ChainedAllocator allocator{4096};
    ClipMuscleConstant* constant = nullptr;
    ClipMemory* memory = nullptr;

    MotionClip(const Frame& first, const Frame& last)
    {
        blobtest::MuscleContents contents;
        for (const Frame& f : {first, last})
            contents.dense.insert(contents.dense.end(), {f.tx, f.ty, f.tz, f.qx, f.qy, f.qz, f.qw});
        contents.denseCurves = 7;
        constant = blobtest::MakeMuscleConstant(allocator, contents);
        constant->m_Clip->m_DenseClip.m_SampleRate = 1.0f;
        for (SInt32 i = 0; i < 7; ++i)
            constant->m_IndexArray[i] = i;
        constant->m_MotionStartX = ToXform(first);
        constant->m_MotionStopX = ToXform(last);
        constant->m_LoopTime = true;
        constant->m_KeepOriginalPositionY = false;
        memory = CreateClipMemory(*constant->m_Clip, 7, allocator);
    }

    MotionOutput Run(float time, float previous, bool reverse = false)
    {
        ClipPlaybackInput input;
        input.time = time;
        input.previousTime = previous;
        input.reverse = reverse;
        MotionOutput out;
        out.m_DX.t = float4(9, 9, 9, 9); // not left over
        out.m_PrevRootX.t = float4(5, 5, 5, 5);
        out.m_GravityWeight = 0.5f;
        ComputeGenericRootMotion(*constant, input, out, *memory);
        EXPECT_EQ(5.0f, out.m_PrevRootX.t.x) << "only m_DX and m_MotionX change";
        EXPECT_EQ(0.5f, out.m_GravityWeight);
        return out;
    }
};


// Along x by 2 per unit of normalized time, no rotation.
const Frame kStill{0, 0, 0, 0, 0, 0, 1};
const Frame kAlongX{2, 0, 0, 0, 0, 0, 1};

TEST(RootMotion, DeltaAcrossTheWrapOfALoopingClip)
{
    struct Case
    {
        bool loop;
        float time, previous;
        bool reverse;
        float deltaX, motionX;
    };
    const Case cases[] = {
        {true, 0.3f, 0.1f, false, 0.4f, 0.6f},
        {true, 1.1f, 0.9f, false, 0.4f, 0.2f},  // wrapped forward past the end
        {true, 0.9f, 0.1f, false, -0.4f, 1.8f}, // a jump of 0.8 counts as a backward wrap
        {true, 2.3f, 0.1f, false, 0.4f, 0.6f},  // whole cycles add nothing
        {true, 0.75f, 0.25f, false, 1.0f, 1.5f}, // exactly half a cycle: no wrap
        {true, 0.25f, 0.75f, false, -1.0f, 0.5f},
        {true, 0.3f, 0.1f, true, -0.4f, 1.4f},  // backwards: positions 0.7 and 0.9
        {true, 0.1f, 0.9f, true, -0.4f, 1.8f},  // backwards over the start
        {false, 0.9f, 0.1f, false, 1.6f, 1.8f},
        {false, 1.5f, 0.9f, false, 0.2f, 2.0f}, // clamped at the end
    };
    for (const Case& c : cases)
    {
        MotionClip clip(kStill, kAlongX);
        clip.constant->m_LoopTime = c.loop;
        const MotionOutput out = clip.Run(c.time, c.previous, c.reverse);
        const std::string what = std::string(c.loop ? "loop " : "once ") + std::to_string(c.time) + " after " +
                                 std::to_string(c.previous) + (c.reverse ? " reversed" : "");
        ExpectNear(float4(c.deltaX, 0, 0, 0), out.m_DX.t, what.c_str());
        ExpectNear(float4(0, 0, 0, 1), out.m_DX.q, what.c_str());
        ExpectNear(float4(c.motionX, 0, 0, 0), out.m_MotionX.t, what.c_str());
        ExpectNear(float4(1, 1, 1, 1), out.m_MotionX.s, what.c_str());
    }
}

TEST(RootMotion, TurnsKeepOnlyTheVerticalAxis)
{
    // A quarter turn about y with a tilt about x, while moving along x.
    const float n = std::sqrt(0.3f * 0.3f + 2.0f * kHalf * kHalf);
    MotionClip clip(kStill, Frame{2, 0, 0, 0.3f / n, kHalf / n, 0, kHalf / n});
    const MotionOutput out = clip.Run(0.6f, 0.2f);
    // The raw rotations are the normalised blends of the two frames; their turns are the y-w parts.
    auto turnAngle = [&](float v) {
        const float qy = v * kHalf / n, qw = (1 - v) + v * kHalf / n;
        return 2.0f * std::atan2(qy, qw);
    };
    const float prevAngle = turnAngle(0.2f), nowAngle = turnAngle(0.6f);
    EXPECT_EQ(0.0f, out.m_MotionX.q.x);
    EXPECT_EQ(0.0f, out.m_MotionX.q.z);
    EXPECT_NEAR(std::sin(nowAngle / 2), out.m_MotionX.q.y, 1e-5f);
    ExpectNear(float4(0, std::sin((nowAngle - prevAngle) / 2), 0, std::cos((nowAngle - prevAngle) / 2)), out.m_DX.q,
               "delta turn");
    // The position difference (0.8 along x) seen from the previous turn.
    ExpectNear(float4(0.8f * std::cos(prevAngle), 0, 0.8f * std::sin(prevAngle), 0), out.m_DX.t, "delta position");
}

TEST(RootMotion, OrientationOffsetTurnsTheRotationNotThePosition)
{
    MotionClip clip(kStill, Frame{0, 0, 2, 0, 0, 0, 1});
    clip.constant->m_OrientationOffsetY = 90.0f;
    const MotionOutput out = clip.Run(0.4f, 0.1f);
    ExpectNear(float4(0, kHalf, 0, kHalf), out.m_MotionX.q, "rotation");
    ExpectNear(float4(0, 0, 0.8f, 0), out.m_MotionX.t, "position");
    ExpectNear(float4(-0.6f, 0, 0, 0), out.m_DX.t, "delta");
}

TEST(RootMotion, ImportSettingsShapeTheMotion)
{
    // Start at (1, 0.5, 1), end at (3, 1.5, 1): x and y change, z stays.
    const Frame start{1, 0.5f, 1, 0, 0, 0, 1}, stop{3, 1.5f, 1, 0, 0, 0, 1};
    struct Case
    {
        const char* name;
        void (*set)(ClipMuscleConstant&);
        float4 motion, delta;
    };
    const Case cases[] = {
        {"plain", [](ClipMuscleConstant&) {}, float4(1.8f, 0.9f, 1, 0), float4(0.4f, 0.2f, 0, 0)},
        {"level", [](ClipMuscleConstant& c) { c.m_Level = 0.25f; }, float4(1.8f, 1.15f, 1, 0), float4(0.4f, 0.2f, 0, 0)},
        {"bake xz", [](ClipMuscleConstant& c) { c.m_LoopBlendPositionXZ = true; }, float4(1, 0.9f, 1, 0),
         float4(0, 0.2f, 0, 0)},
        {"bake xz from start",
         [](ClipMuscleConstant& c) {
             c.m_LoopBlendPositionXZ = true;
             c.m_KeepOriginalPositionXZ = true;
         },
         float4(0, 0.9f, 0, 0), float4(0, 0.2f, 0, 0)},
        {"keep y", [](ClipMuscleConstant& c) { c.m_KeepOriginalPositionY = true; }, float4(1.8f, 0.4f, 1, 0),
         float4(0.4f, 0.2f, 0, 0)},
        {"bake y", [](ClipMuscleConstant& c) { c.m_LoopBlendPositionY = true; }, float4(1.8f, 0.5f, 1, 0),
         float4(0.4f, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        MotionClip clip(start, stop);
        c.set(*clip.constant);
        const MotionOutput out = clip.Run(0.4f, 0.2f);
        ExpectNear(c.motion, out.m_MotionX.t, c.name);
        ExpectNear(c.delta, out.m_DX.t, c.name);
    }
}

TEST(RootMotion, OrientationSettingsMeasureOrHoldTheTurn)
{
    // From a quarter turn about y to a half turn.
    MotionClip keep(Frame{0, 0, 0, 0, kHalf, 0, kHalf}, Frame{0, 0, 0, 0, 1, 0, 0});
    keep.constant->m_KeepOriginalOrientation = true;
    const MotionOutput atStart = keep.Run(0.0f, 0.0f);
    ExpectNear(float4(0, 0, 0, 1), atStart.m_MotionX.q, "the start's own turn becomes the identity");

    MotionClip hold(Frame{0, 0, 0, 0, kHalf, 0, kHalf}, Frame{0, 0, 0, 0, 1, 0, 0});
    hold.constant->m_LoopBlendOrientation = true;
    const MotionOutput held = hold.Run(0.7f, 0.3f);
    ExpectNear(float4(0, kHalf, 0, kHalf), held.m_MotionX.q, "held at the start's turn");
    ExpectNear(float4(0, 0, 0, 1), held.m_DX.q, "no turn in the delta");
}

TEST(RootMotion, NoMotionCurveOrNoTurnGivesIdentities)
{
    MotionClip noCurve(kStill, kAlongX);
    noCurve.constant->m_IndexArray[0] = -1; // MotionT.x absent, the other six present
    const MotionOutput none = noCurve.Run(0.6f, 0.2f);
    EXPECT_TRUE(none.m_DX == xform());
    EXPECT_TRUE(none.m_MotionX == xform());

    // A half turn about x has no turn about y: the identity, not a normalised zero; nor has one whose turn
    // about y is too short to normalise.
    for (float small : {0.0f, 1e-20f})
    {
        const Frame flipped{0, 0, 0, 1, small, 0, small}, flippedMoved{2, 0, 0, 1, small, 0, small};
        MotionClip flip(flipped, flippedMoved);
        const MotionOutput out = flip.Run(0.6f, 0.2f);
        ExpectNear(float4(0, 0, 0, 1), out.m_MotionX.q, "motion");
        ExpectNear(float4(0, 0, 0, 1), out.m_DX.q, "delta");
        ExpectNear(float4(0.8f, 0, 0, 0), out.m_DX.t, "delta position");
    }
}

} // namespace rootmotiontest
