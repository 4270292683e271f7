/*
 * Checks how a clip's playback time becomes a time on its curves, and how root, motion, foot and
 * hand transforms are read from those curves. The time mapping is tested by itself first, through
 * a table. The fixture then builds small clips whose index array ties a binding to a curve,
 * samples them through a ClipMemory and compares the transforms. The last test joins both halves,
 * since the previous root and feet depend on the time mapping as well as on the binding lookup.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Animator/Evaluation/ClipTime.h"
#include "Runtime/Animator/Evaluation/MotionOutput.h"
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"
#include "Runtime/Animator/Evaluation/Tests/ClipSamplingTestSupport.h"

namespace
{
using namespace cliptest;
namespace math = tavrin::math;

// Clip time is start + used * (stop - start): with 1 and 3, a used fraction of 0.25 gives 1.5.
// Reverse uses 1 minus the fraction, so 0.25 becomes 0.75 and the clip time 2.5. A negative
// looping time is not wrapped: -0.25 gives 0.5, which lies before the clip's start.
TEST(ClipTime, NormalizedTimeMapsIntoTheClipWithLoopCycleOffsetAndReverse)
{
    struct Case
    {
        const char* name;
        float normalized, cycleOffset;
        bool loop, reverse;
        // cycles is the whole part of the time and survives clamping: 1.25 without looping uses
        // 1.0 yet still reports one cycle.
        float clipTime, used, cycles;
    };
    // Start 1, stop 3 throughout.
    const Case cases[] = {
        {"clamped past the end", 1.25f, 0.0f, false, false, 3.0f, 1.0f, 1.0f},
        {"looping", 1.25f, 0.0f, true, false, 1.5f, 0.25f, 1.0f},
        {"cycle offset while looping", 0.25f, 0.5f, true, false, 2.5f, 0.75f, 0.0f},
        {"cycle offset ignored without looping", 0.25f, 0.5f, false, false, 1.5f, 0.25f, 0.0f},
        {"reverse", 0.25f, 0.0f, true, true, 2.5f, 0.75f, 0.0f},
        {"negative time keeps its sign", -0.25f, 0.0f, true, false, 0.5f, -0.25f, -0.0f},
        {"clamped before the start", -0.25f, 0.0f, false, false, 1.0f, 0.0f, -0.0f},
    };
    for (const Case& c : cases)
    {
        // No case expects -9, so an output that ComputeClipTime leaves unwritten fails the
        // comparison.
        float used = -9.0f, cycles = -9.0f;
        EXPECT_FLOAT_EQ(ComputeClipTime(c.normalized, 1.0f, 3.0f, c.cycleOffset, c.loop, c.reverse, &used, &cycles),
                        c.clipTime)
            << c.name;
        EXPECT_FLOAT_EQ(used, c.used) << c.name;
        EXPECT_FLOAT_EQ(cycles, c.cycles) << c.name;
    }
    // Both outputs are optional; the result is still 1 + 0.5 * 2 = 2.
    EXPECT_FLOAT_EQ(ComputeClipTime(0.5f, 1.0f, 3.0f, 0.0f, false, false, nullptr, nullptr), 2.0f);
}

class ClipCurveTransformTest : public ClipFixture
{
protected:
    // Constant curves with these values; binding b reads curve curveOf[b].
    ClipMuscleConstant& WithCurves(const std::vector<float>& values, const std::vector<std::pair<UInt32, SInt32>>& map)
    {
        blobtest::MuscleContents contents;
        contents.constants = values;
        ClipMuscleConstant& constant = Make(contents);
        // -1 marks a binding as having no curve, so a test reads just the curves it maps and sees
        // defaults for the rest.
        std::fill(std::begin(constant.m_IndexArray), std::end(constant.m_IndexArray), -1);
        for (const auto& [binding, curve] : map)
            constant.m_IndexArray[binding] = curve;
        return constant;
    }
};

TEST_F(ClipCurveTransformTest, AbsentBindingsGiveZeroPositionAndIdentityRotationAndRotationsAreNormalised)
{
    const math::xform identity = math::xform::Identity();
    struct Case
    {
        const char* name;
        std::vector<std::pair<UInt32, SInt32>> map;
        math::float4 t, q;
    };
    // Curve 3 as x and curve 0 as w make (3, 0, 0, 4), whose length is 5, hence (0.6, 0, 0, 0.8).
    // Curve 4 in both places has a squared length of about 2e-40.
    const std::vector<float> values = {4.0f, 5.0f, 0.0f, 3.0f, 1e-20f};
    const Case cases[] = {
        {"no curves", {}, identity.t, identity.q},
        {"RootT.z missing", {{7, 0}, {8, 1}}, {4.0f, 5.0f, 0.0f, 0.0f}, identity.q},
        {"rotation of length 5", {{10, 3}, {13, 0}}, {0, 0, 0, 0}, {0.6f, 0.0f, 0.0f, 0.8f}},
        {"zero rotation", {{10, 2}, {11, 2}, {12, 2}, {13, 2}}, {0, 0, 0, 0}, identity.q},
        // Its squared length below the smallest normal float: too short to normalise.
        {"rotation too short", {{10, 4}, {13, 4}}, {0, 0, 0, 0}, identity.q},
    };
    for (const Case& c : cases)
    {
        ClipMuscleConstant& constant = WithCurves(values, c.map);
        ClipMemory& memory = Memory(*constant.m_Clip, 5);
        math::xform x;
        // The scale has no curves, so the reader must overwrite this 7 with the identity scale
        // rather than leave it.
        x.s = math::float4(7, 7, 7, 7);
        GetRootXFromCurves(x, constant, memory, 0.0f);
        EXPECT_EQ(x.t, c.t) << c.name;
        EXPECT_NEAR(x.q.x, c.q.x, 1e-6f) << c.name;
        EXPECT_NEAR(x.q.w, c.q.w, 1e-6f) << c.name;
        EXPECT_EQ(x.s, identity.s) << c.name;
    }
}

TEST_F(ClipCurveTransformTest, EachReaderTakesItsOwnSevenBindings)
{
    // Curve k holds k + 1; each group's T.x reads a curve of its own.
    std::vector<float> values;
    for (int k = 0; k < 8; ++k)
        values.push_back(float(k + 1));
    // A goal takes seven bindings, three for position and four for rotation, so goal g starts at
    // kGoalBinding + 7 * g and + 6 is its rotation's w.
    ClipMuscleConstant& constant = WithCurves(values, {{kMotionTBinding, 0}, {kRootTBinding, 1}, {kGoalBinding, 2},
                                                       {kGoalBinding + 7, 3}, {kGoalBinding + 14, 4},
                                                       {kGoalBinding + 21, 5}, {kGoalBinding + 21 + 6, 6}});
    ClipMemory& memory = Memory(*constant.m_Clip, 8);
    math::xform x;
    GetMotionXFromCurves(x, constant, memory, 0.0f);
    EXPECT_EQ(x.t.x, 1.0f);
    GetRootXFromCurves(x, constant, memory, 0.0f);
    EXPECT_EQ(x.t.x, 2.0f);
    for (SInt32 goal = 0; goal < 4; ++goal)
    {
        GetGoalXFromCurves(x, constant, memory, 0.0f, goal);
        EXPECT_EQ(x.t.x, float(goal + 3)) << goal;
    }
    // RightHandQ.w alone: (0, 0, 0, 7) normalised.
    EXPECT_EQ(x.q.x, 0.0f);
    EXPECT_FLOAT_EQ(x.q.w, 1.0f);
    // Goals run from 0 to 3. An index past them gives identity, replacing what x still holds from
    // goal 3.
    GetGoalXFromCurves(x, constant, memory, 0.0f, 4);
    EXPECT_EQ(x, math::xform::Identity());
}

TEST_F(ClipCurveTransformTest, PreviousRootAndFeetAreReadAtThePreviousClipTime)
{
    // One streamed curve: RootT.x = t, LeftFootT.x = t, RightFootT.x = t.
    blobtest::MuscleContents contents;
    contents.streamed = Stream({{0.0f, {{0, 0.0f, 0.0f, 1.0f, 0.0f}}}});
    contents.streamedCurves = 1;
    contents.start = 1.0f;
    contents.stop = 3.0f;
    ClipMuscleConstant& constant = Make(contents);
    std::fill(std::begin(constant.m_IndexArray), std::end(constant.m_IndexArray), -1);
    constant.m_IndexArray[kRootTBinding] = 0;
    constant.m_IndexArray[kGoalBinding] = 0;
    constant.m_IndexArray[kGoalBinding + 7] = 0;
    constant.m_LoopTime = true;
    constant.m_CycleOffset = 0.25f;
    ClipMemory& memory = Memory(*constant.m_Clip, 1);

    ClipPlaybackInput input;
    input.time = 0.9f;
    // Differs from time so that a mix-up shows: 0.9 would give 1.4, fraction 0.4, reversed 0.6 and
    // clip time 2.2 instead of 2. The 0.5 added is the clip's own offset plus the input's, 0.25
    // each.
    input.previousTime = 1.0f;
    input.cycleOffset = 0.25f;
    input.reverse = true;
    MotionOutput output;
    InitMotionOutput(output);
    // Marker values in fields that the call must leave alone.
    output.m_DX.t.x = 9.0f;
    output.m_TargetX.t.x = 9.0f;
    EvaluatePreviousRootAndFeet(constant, input, output, memory);
    // Fraction of 1 + 0.5 is 0.5, reversed 0.5: clip time 2.
    EXPECT_FLOAT_EQ(output.m_PrevRootX.t.x, 2.0f);
    EXPECT_FLOAT_EQ(output.m_PrevLeftFootX.t.x, 2.0f);
    EXPECT_FLOAT_EQ(output.m_PrevRightFootX.t.x, 2.0f);
    // Nothing else changes.
    EXPECT_EQ(output.m_DX.t.x, 9.0f);
    EXPECT_EQ(output.m_TargetX.t.x, 9.0f);
    EXPECT_EQ(output.m_MotionX, math::xform::Identity());
}

} // namespace
