// An Animator clip's muscle clip as the builder makes it from the clip's curves: the runtime's sampler gives
// back the curves' values, at their keys and between them, in any order of times; the unchanging binding goes
// to the constants after the varying ones, whatever order the description gives.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"
#include "Runtime/Animation/Memory/ChainedAllocator.h"
#include "Runtime/Animator/Evaluation/ClipSampling.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Tools/ContentBuilder/Tests/ContentRoundTrip.h"

namespace AnimatorClipContentTests
{
using namespace tavrin::animation;

// Each clip also dumps by its curves and builds back the same bytes (BuildAndDump).
class AnimatorClipContent : public testing::Test, public ContentRoundTrip
{
};

// Scale (constant) first, a position curve with slopes, a rotation that starts late, a stepped float.
const char* const kClip = R"({"objects": [{"class": "AnimationClip", "id": 10, "fields": {"m_Name": "probe",
    "m_AnimationType": 2,
    "m_ScaleCurves": [{"path": "Bone", "curve": {"m_Curve": [{"time": 0, "value": {"x": 1, "y": 2, "z": 1}},
                                                             {"time": 1, "value": {"x": 1, "y": 2, "z": 1}}]}}],
    "m_PositionCurves": [{"path": "Bone", "curve": {"m_Curve": [
      {"time": 0, "value": {"x": 0, "y": 0, "z": 0}, "inSlope": {"x": 1, "y": 0, "z": 0}, "outSlope": {"x": 1, "y": 0, "z": 2}},
      {"time": 0.4, "value": {"x": 0.5, "y": 0.25, "z": -1}, "inSlope": {"x": 0, "y": 1, "z": 0}, "outSlope": {"x": 0, "y": 1, "z": 0}},
      {"time": 1, "value": {"x": 1, "y": 0, "z": 0}}]}}],
    "m_RotationCurves": [{"path": "", "curve": {"m_Curve": [
      {"time": 0.2, "value": {"x": 0, "y": 0, "z": 0, "w": 1}},
      {"time": 0.8, "value": {"x": 0, "y": 0.7071068, "z": 0, "w": 0.7071068}}]}}],
    "m_FloatCurves": [{"path": "Bone", "attribute": "m_Enabled", "classID": 23, "script": null, "curve": {"m_Curve": [
      {"time": 0, "value": 1, "outSlope": Infinity}, {"time": 0.5, "value": 0}]}}]}}]})";

TEST_F(AnimatorClipContent, TheMuscleClipSamplesBackTheCurves)
{
    ASSERT_TRUE(BuildAndDump(kClip));
    ContentReadFile file(m_Bytes);
    AnimationClip* clip = file.Read<AnimationClip>(10);
    ASSERT_NE(clip, nullptr);
    const ClipMuscleConstant* muscle = clip->GetMuscleClip();
    ASSERT_NE(muscle, nullptr);
    ASSERT_FALSE(muscle->m_Clip.IsNull());
    const Clip& data = *muscle->m_Clip;
    EXPECT_EQ(ValidateClip(data), nullptr);
    EXPECT_EQ(muscle->m_StartTime, 0.0f);
    EXPECT_EQ(muscle->m_StopTime, 1.0f);
    EXPECT_FALSE(muscle->m_LoopTime); // wrap mode 0

    // Curves: position 0-2, rotation 3-6, float 7 streamed; the scale's three constants after them.
    const auto& bindings = clip->GetBindingConstant().genericBindings;
    ASSERT_EQ(bindings.size(), 4u);
    const struct
    {
        UInt32 path, attribute;
        int classID;
    } expected[] = {{ComputeAnimationHash("Bone"), 1, kTransformClassID},
                    {0, 2, kTransformClassID},
                    {ComputeAnimationHash("Bone"), ComputeAnimationHash("m_Enabled"), 23},
                    {ComputeAnimationHash("Bone"), 3, kTransformClassID}};
    for (size_t b = 0; b < 4; ++b)
    {
        EXPECT_EQ(bindings[b].path, expected[b].path) << "binding " << b;
        EXPECT_EQ(bindings[b].attribute, expected[b].attribute) << "binding " << b;
        EXPECT_EQ(bindings[b].classID, expected[b].classID) << "binding " << b;
    }
    EXPECT_EQ(data.m_StreamedClip.curveCount, 8u);
    EXPECT_EQ(data.m_DenseClip.m_CurveCount, 0u);
    ASSERT_EQ(data.m_ConstantClip.dataSize, 3u);
    EXPECT_EQ(std::vector<float>(data.m_ConstantClip.data.Get(), data.m_ConstantClip.data.Get() + 3),
              (std::vector<float>{1, 2, 1}));
    ASSERT_EQ(muscle->m_ValueArrayDeltaCount, 11u);
    EXPECT_EQ(muscle->m_ValueArrayDelta[1].m_Start, 0.0f); // position y at 0 and 1
    EXPECT_EQ(muscle->m_ValueArrayDelta[1].m_Stop, 0.0f);
    EXPECT_NEAR(muscle->m_ValueArrayDelta[4].m_Stop, 0.7071068f, 1e-6f); // rotation y at the stop

    tavrin::memory::ChainedAllocator allocator(tavrin::memory::ChainedAllocator::kClipBlockSize);
    ClipMemory* memory = CreateClipMemory(data, 11, allocator);
    ClipOutput* output = CreateClipOutput(11, allocator);
    ASSERT_NE(memory, nullptr);
    ASSERT_NE(output, nullptr);
    const AnimationCurveVec3& position = clip->GetPositionCurves()[0].curve;
    const AnimationCurveQuat& rotation = clip->GetRotationCurves()[0].curve;
    // Keys first (their own values), then between keys, before the rotation's first key, backwards and again.
    const struct
    {
        float time;
        float x, y, z; // the position's key value, or NaN: the curve's value
        float enabled;
    } samples[] = {
        {0.0f, 0, 0, 0, 1}, {0.4f, 0.5f, 0.25f, -1, 1}, {1.0f, 1, 0, 0, 0}, {0.1f, NAN, NAN, NAN, 1},
        {0.45f, NAN, NAN, NAN, 1}, {0.5f, NAN, NAN, NAN, 0}, {0.7f, NAN, NAN, NAN, 0}, {0.05f, NAN, NAN, NAN, 1},
        {0.8f, NAN, NAN, NAN, 0}, {0.8f, NAN, NAN, NAN, 0}, {0.3f, NAN, NAN, NAN, 1},
    };
    for (const auto& s : samples)
    {
        EvaluateClip(data, s.time, *memory, *output);
        const float* v = output->values;
        const Vector3f p = std::isnan(s.x) ? position.EvaluateClamp(s.time) : Vector3f(s.x, s.y, s.z);
        const Quaternionf q = rotation.EvaluateClamp(s.time);
        EXPECT_NEAR(v[0], p.x, 1e-5f) << "t " << s.time;
        EXPECT_NEAR(v[1], p.y, 1e-5f) << "t " << s.time;
        EXPECT_NEAR(v[2], p.z, 1e-5f) << "t " << s.time;
        EXPECT_NEAR(v[3], q.x, 1e-5f) << "t " << s.time;
        EXPECT_NEAR(v[4], q.y, 1e-5f) << "t " << s.time;
        EXPECT_NEAR(v[5], q.z, 1e-5f) << "t " << s.time;
        EXPECT_NEAR(v[6], q.w, 1e-5f) << "t " << s.time;
        EXPECT_EQ(v[7], s.enabled) << "t " << s.time;
        EXPECT_EQ(v[8], 1.0f);
        EXPECT_EQ(v[9], 2.0f);
        EXPECT_EQ(v[10], 1.0f);
    }
}

// Animator curves named after muscle-clip bindings feed them; others (a parameter's) stay plain float curves.
TEST_F(AnimatorClipContent, AnimatorCurvesNamedAfterMuscleBindingsFeedThem)
{
    ASSERT_TRUE(BuildAndDump(R"({"objects": [{"class": "AnimationClip", "id": 10, "fields": {"m_Name": "ahead",
        "m_AnimationType": 2, "m_FloatCurves": [
          {"path": "", "attribute": "Speed", "classID": 95, "script": null,
           "curve": {"m_Curve": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]}},
          {"path": "", "attribute": "MotionT.z", "classID": 95, "script": null,
           "curve": {"m_Curve": [{"time": 0, "value": 0}, {"time": 1, "value": 2}]}},
          {"path": "", "attribute": "MotionQ.w", "classID": 95, "script": null,
           "curve": {"m_Curve": [{"time": 0, "value": 1}, {"time": 1, "value": 1}]}}]}}]})"));
    ContentReadFile file(m_Bytes);
    AnimationClip* clip = file.Read<AnimationClip>(10);
    ASSERT_NE(clip, nullptr);
    const ClipMuscleConstant* muscle = clip->GetMuscleClip();
    ASSERT_NE(muscle, nullptr);
    // Streamed Speed (0) and MotionT.z (1), then the constant MotionQ.w (2).
    EXPECT_EQ(muscle->m_IndexArray[kMotionTBinding + 2], 1);
    EXPECT_EQ(muscle->m_IndexArray[kMotionQBinding + 3], 2);
    EXPECT_EQ(muscle->m_IndexArray[kMotionTBinding], -1);
    const auto& bindings = clip->GetBindingConstant().genericBindings;
    ASSERT_EQ(bindings.size(), 3u);
    EXPECT_EQ(bindings[0].customType, 0);
    EXPECT_EQ(bindings[1].customType, kAnimatorInternalCustomType);
    EXPECT_EQ(bindings[2].customType, kAnimatorInternalCustomType);
}

} // namespace AnimatorClipContentTests
