/*
 * Checks the functions that edit animation curves: finding, moving, adding and smoothing keys,
 * interpolating between two keys, copying a time range, closing a loop, aligning quaternion signs
 * and merging scalar curves into vector ones. Each test builds small curves whose results can be
 * worked out by hand and compares key times, values and slopes. The last test runs a copy over a
 * whole clip, where range copying, the loop key and the quaternion alignment have to work
 * together.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/Animation/AnimationCurveUtility.h"
#include "Runtime/Animation/Tests/AnimationClipTestSupport.h"

namespace cliptest::curveeditingtest
{
// Collects the key times in order, so that one comparison checks both the number of keys and where
// they lie.
std::vector<float> Times(const AnimationCurve& curve)
{
    std::vector<float> times;
    for (const Keyframe& key : curve.m_Curve)
        times.push_back(key.time);
    return times;
}

TEST(AnimationCurveEditing, FindClosestKeyIndex)
{
    const AnimationCurve curve = MakeCurve({{0.0f, 0.0f}, {1.0f, 0.0f}, {3.0f, 0.0f}});
    struct Case { float time; int index; };
    // A time halfway between two keys goes to the earlier one: 0.5 gives key 0, and 2.0, midway
    // between 1 and 3, gives key 1. Times outside the curve give the first or last key.
    for (Case c : {Case{-5.0f, 0}, {0.0f, 0}, {0.4f, 0}, {0.5f, 0}, {0.6f, 1}, {2.0f, 1}, {2.1f, 2}, {3.0f, 2}, {9.0f, 2}})
        EXPECT_EQ(FindClosestKeyIndex(curve, c.time), c.index) << c.time;
}

TEST(AnimationCurveEditing, MoveKey)
{
    // Keys at 0, 1, 2; key 1 moved to the time given.
    struct Case { float to; int index; std::vector<float> times; };
    // The index is where the key ends up, not where it was: moved to 5, key 1 passes the key at 2
    // and becomes key 2. A refused move gives -1.
    const Case cases[] = {
        {1.5f, 1, {0.0f, 1.5f, 2.0f}},
        {1.999995f, 1, {0.0f, 1.0f, 2.0f}}, // within 0.00001 of a neighbour: the old time stays
        {0.000005f, 1, {0.0f, 1.0f, 2.0f}},
        {5.0f, 2, {0.0f, 2.0f, 5.0f}},      // past the end
        {2.0f, -1, {0.0f, 1.0f, 2.0f}},     // onto another key: refused, the key stays as it was
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeCurve({{0.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 20.0f}});
        Keyframe key(c.to, 7.0f);
        EXPECT_EQ(MoveKey(curve, 1, key), c.index) << c.to;
        EXPECT_EQ(Times(curve), c.times) << c.to;
        // The new value 7 is taken even when the time is not: moved to 1.999995, the key stays at
        // 1 but its value changes from 10 to 7. Only a refused move leaves the value at 10.
        if (c.index >= 0)
            EXPECT_EQ(curve.GetKey(c.index).value, 7.0f) << c.to;
        else
            EXPECT_EQ(curve.GetKey(1).value, 10.0f);
    }
    // An index outside the curve is refused with -1, and no key is added in its place.
    AnimationCurve curve = MakeCurve({{0.0f, 0.0f}});
    EXPECT_EQ(MoveKey(curve, 3, Keyframe(1.0f, 1.0f)), -1);
    EXPECT_EQ(curve.GetKeyCount(), 1);
}

TEST(AnimationCurveEditing, SmoothTangentsAndAddKeyAndSmooth)
{
    // A lone key has no neighbour to take a slope from, so its own slopes, 3 and 4, are left as
    // they are.
    AnimationCurve single = MakeCurve({{1.0f, 2.0f, 3.0f, 4.0f}});
    SmoothTangents(single, 0, 0.0f);
    EXPECT_EQ(single.GetKey(0).inSlope, 3.0f);
    EXPECT_EQ(single.GetKey(0).outSlope, 4.0f);

    // The first key of an empty curve gets index 0 and flat slopes.
    AnimationCurve empty;
    EXPECT_EQ(AddKeyAndSmooth(empty, 2.0f, 5.0f), 0);
    EXPECT_EQ(empty.GetKey(0).inSlope, 0.0f);
    EXPECT_EQ(empty.GetKey(0).outSlope, 0.0f);

    // Middle key: bias 0 averages the two difference quotients (1 and 3);
    // bias 1 takes the previous one, -1 the next one.
    struct Case { float bias; float slope; };
    for (Case c : {Case{0.0f, 2.0f}, {1.0f, 1.0f}, {-1.0f, 3.0f}})
    {
        AnimationCurve curve = MakeCurve({{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 4.0f}});
        SmoothTangents(curve, 1, c.bias);
        EXPECT_FLOAT_EQ(curve.GetKey(1).inSlope, c.slope) << c.bias;
        EXPECT_FLOAT_EQ(curve.GetKey(1).outSlope, c.slope) << c.bias;
    }

    // Adding a key smooths its neighbours too. With (1, 1) between (0, 0) and (2, 4), the segments
    // have slopes 1 and 3, so the three keys get 1, their mean 2, and 3.
    AnimationCurve curve = MakeCurve({{0.0f, 0.0f}, {2.0f, 4.0f}});
    EXPECT_EQ(AddKeyAndSmooth(curve, 1.0f, 1.0f), 1);
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope, 1.0f); // end key: its segment's quotient
    EXPECT_FLOAT_EQ(curve.GetKey(1).outSlope, 2.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(2).inSlope, 3.0f);
    // A second key at a time already taken is refused with -1.
    EXPECT_EQ(AddKeyAndSmooth(curve, 1.0f, 9.0f), -1);
}

TEST(AnimationCurveEditing, InterpolateKeyframe)
{
    // Both keys have slope 2 and lie on the line value = 2 * time, so the curve between them is
    // straight and time 0.25 must give 0.5.
    const Keyframe a = MakeCurve({{0.0f, 0.0f, 2.0f, 2.0f}}).GetKey(0);
    const Keyframe b = MakeCurve({{1.0f, 2.0f, 2.0f, 2.0f}}).GetKey(0);
    struct Case { float time; float value; float slope; };
    // Outside the segment the value is that of the nearer key and the slope is 0, but the result
    // keeps the time asked for: -1 gives value 0, and 3 gives value 2.
    for (Case c : {Case{0.5f, 1.0f, 2.0f}, {0.25f, 0.5f, 2.0f}, {-1.0f, 0.0f, 0.0f}, {3.0f, 2.0f, 0.0f}})
    {
        const Keyframe k = InterpolateKeyframe(a, b, c.time);
        EXPECT_EQ(k.time, c.time);
        EXPECT_NEAR(k.value, c.value, 1e-6f) << c.time;
        EXPECT_NEAR(k.inSlope, c.slope, 1e-5f) << c.time;
        EXPECT_EQ(k.inSlope, k.outSlope);
    }
    // A stepped segment: the left value, infinite slopes.
    Keyframe stepped = a;
    // An infinite outgoing slope on the left key marks the segment as stepped, so the value holds
    // until the next key.
    stepped.outSlope = std::numeric_limits<float>::infinity();
    const Keyframe k = InterpolateKeyframe(stepped, b, 0.5f);
    EXPECT_EQ(k.value, 0.0f);
    EXPECT_TRUE(std::isinf(k.outSlope));
    // Keys at one time give no NaN.
    const Keyframe same = InterpolateKeyframe(a, a, 0.0f);
    EXPECT_FALSE(std::isnan(same.value));
}

TEST(AnimationCurveEditing, CopyCurveRange)
{
    // The line has value = 2 * time, so a copy that starts at 0.5 must begin with value 1.
    const AnimationCurve source = MakeLine(0.0f, 0.0f, 2.0f, 4.0f);
    struct Case { float start, end; bool ok; std::vector<float> times; float firstValue; };
    const Case cases[] = {
        {0.5f, 1.5f, true, {0.0f, 1.0f}, 1.0f},
        {-1.0f, 1.0f, true, {1.0f, 2.0f}, 0.0f}, // shifted by the unclamped start: lands at a positive time
        {0.0f, 2.0f, true, {0.0f, 2.0f}, 0.0f},
        {1.0f, 1.0005f, false, {9.0f}, 0.0f},     // narrower than 0.001
        {1.5f, 0.5f, false, {9.0f}, 0.0f},        // reversed
        {5.0f, 6.0f, false, {9.0f}, 0.0f},        // both clamp to the last key
    };
    for (const Case& c : cases)
    {
        // The key at 9 is a marker: a failed copy must leave the destination as it was, and a
        // successful one must replace the key.
        AnimationCurve destination = MakeCurve({{9.0f, 9.0f}});
        EXPECT_EQ(CopyCurveRange(source, destination, c.start, c.end), c.ok) << c.start;
        EXPECT_EQ(Times(destination), c.times) << c.start;
        if (c.ok)
            EXPECT_NEAR(destination.GetKey(0).value, c.firstValue, 1e-6f) << c.start;
    }
    AnimationCurve destination;
    // A source with a single key has no range to copy, so the call fails.
    EXPECT_FALSE(CopyCurveRange(MakeCurve({{0.0f, 1.0f}}), destination, 0.0f, 1.0f));

    // Interior keys are kept between interpolated ends.
    const AnimationCurve three = MakeCurve({{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 0.0f}});
    // The key at 1 moves to 0.5, because times are counted from the start of the range, and it
    // keeps its value of 1.
    ASSERT_TRUE(CopyCurveRange(three, destination, 0.5f, 1.5f));
    EXPECT_EQ(Times(destination), (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(destination.GetKey(1).value, 1.0f);
}

TEST(AnimationCurveEditing, AddLoopKey)
{
    // A curve with one key gets no loop key, as it is constant already.
    AnimationCurve single = MakeCurve({{0.0f, 3.0f}});
    AddLoopKey(single, 1.0f);
    EXPECT_EQ(single.GetKeyCount(), 1);

    AnimationCurve curve = MakeCurve({{0.0f, 3.0f}, {1.0f, 5.0f}});
    AddLoopKey(curve, 2.0f);
    ASSERT_EQ(curve.GetKeyCount(), 3);
    EXPECT_EQ(curve.GetKey(2).time, 2.0f);
    // The loop key repeats the first key's value, 3. Its slope averages the step from key 1, (3 -
    // 5) / 1 = -2, and the step across the loop, (5 - 3) / (1 - 2) = -2, which gives -2.
    EXPECT_EQ(curve.GetKey(2).value, 3.0f);
    // Loop neighbours of the last key: key 1 before, key 1 after (across the loop).
    EXPECT_FLOAT_EQ(curve.GetKey(2).inSlope, 0.5f * (-2.0f / 1.0f) + 0.5f * (2.0f / -1.0f));
}

TEST(AnimationCurveEditing, EnsureQuaternionContinuity)
{
    // q and -q are the same rotation, but interpolating between them would pass through zero, so
    // neighbouring keys need matching signs.
    const Quaternionf q(0.0f, 0.6f, 0.0f, 0.8f);
    AnimationCurveQuat curve = MakeQuatCurve({{0.0f, q}, {1.0f, -q}, {2.0f, q}, {3.0f, -q}});
    // Once the signs agree all four keys are equal, which is why the slopes recomputed here must
    // be zero.
    EnsureQuaternionContinuity(curve);
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        EXPECT_GT(Dot(curve.GetKey(i).value, -q), 0.0f) << i; // the last key's hemisphere
        EXPECT_NEAR(SqrMagnitude(curve.GetKey(i).inSlope), 0.0f, 1e-10f) << i;
    }

    // This variant turns the last key to the side of the key before it, and the first key keeps
    // its sign. The function above instead brings the whole curve to the last key's side.
    AnimationCurveQuat looped = MakeQuatCurve({{0.0f, q}, {1.0f, q}, {2.0f, -q}});
    EnsureQuaternionContinuityLastKey(looped);
    EXPECT_GT(Dot(looped.GetKey(2).value, q), 0.0f);
    EXPECT_GT(Dot(looped.GetKey(0).value, q), 0.0f);
}

TEST(AnimationCurveEditing, MergeComponentCurve)
{
    // Into an empty destination: one key per source key, other components 0.
    AnimationCurve source = MakeCurve({{0.0f, 1.0f, 0.5f, 0.5f}, {2.0f, 3.0f, 0.5f, 0.5f}});
    // Set to a mode other than clamp, so that the check below can tell whether it was copied.
    source.m_PreInfinity = kCurveWrapRepeat;
    AnimationCurveVec3 vector;
    MergeComponentCurve(source, 1, vector);
    ASSERT_EQ(vector.GetKeyCount(), 2);
    EXPECT_EQ(vector.GetKey(1).value.y, 3.0f);
    EXPECT_EQ(vector.GetKey(1).value.x, 0.0f);
    EXPECT_EQ(vector.GetKey(0).outSlope.y, 0.5f);
    EXPECT_EQ(vector.m_PreInfinity, kCurveWrapClamp); // only component 0 copies the wrap modes

    // A second component with another key time: the times join, each takes
    // its value from the source at its time.
    MergeComponentCurve(MakeLine(1.0f, 10.0f, 2.0f, 20.0f), 0, vector);
    // Times 0 and 2 joined with 1 and 2 give 0, 1 and 2, the shared time 2 appearing once. At 1, y
    // lies midway between 1 and 3 with equal slopes at both ends, so it is 2.
    ASSERT_EQ(vector.GetKeyCount(), 3);
    EXPECT_EQ(vector.GetKey(1).time, 1.0f);
    EXPECT_NEAR(vector.GetKey(1).value.y, 2.0f, 1e-5f); // y interpolated at 1
    EXPECT_EQ(vector.GetKey(1).value.x, 10.0f);
    EXPECT_EQ(vector.GetKey(2).value.x, 20.0f);
    EXPECT_EQ(vector.m_PreInfinity, kCurveWrapClamp);

    // An empty source sets the component to 0; a one-key source to its value.
    AnimationCurveQuat rotation = MakeQuatCurve({{0.0f, Quaternionf(1.0f, 1.0f, 1.0f, 1.0f)}});
    MergeComponentCurve(AnimationCurve(), 2, rotation);
    EXPECT_EQ(rotation.GetKey(0).value.z, 0.0f);
    // The source's time 5 joins the existing 0, which makes two keys. A one-key source counts as
    // constant, so the slope of w is 0 although the source key's slope is 1.
    MergeComponentCurve(MakeCurve({{5.0f, 0.25f, 1.0f, 1.0f}}), 3, rotation);
    EXPECT_EQ(rotation.GetKeyCount(), 2);
    EXPECT_EQ(rotation.GetKey(1).value.w, 0.25f);
    EXPECT_EQ(rotation.GetKey(0).inSlope.w, 0.0f);
}

class AnimationCurveClipRangeTest : public ClipTest {};

TEST_F(AnimationCurveClipRangeTest, CopyClipCurvesInRangeWithLoopFrame)
{
    AnimationClip& source = MakeClip("source");
    AddPositionX(source, "a", 0.0f, 0.0f, 2.0f, 4.0f);
    AddFloat(source, "a/b", "m_Intensity", MakeLine(0.0f, 0.0f, 2.0f, 2.0f), 108);
    AddFloat(source, "", "short", MakeCurve({{0.0f, 1.0f}})); // one key: dropped
    // The two keys are the same rotation with opposite signs, so the copied loop key lands on the
    // wrong side unless it is aligned with the key before it.
    source.AddRotationCurve(MakeQuatCurve({{0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)},
                                           {2.0f, Quaternionf(0.0f, 0.0f, 0.0f, -1.0f)}}),
                            "r");
    source.ClipWasModified();

    AnimationClip& copy = MakeClip("copy");
    CopyClipCurvesInRange(source, copy, 1.5f, 0.5f, 10.0f, true);
    ASSERT_EQ(copy.GetPositionCurves().size(), 1u);
    ASSERT_EQ(copy.GetFloatCurves().size(), 1u);
    ASSERT_EQ(copy.GetRotationCurves().size(), 1u);
    const AnimationCurveVec3& position = copy.GetPositionCurves()[0].curve;
    // The range from 0.5 to 1.5 gives keys at 0 and 1. The loop frame adds a third one, a frame
    // later: at 10 frames per second that is 1 + 0.1 = 1.1.
    ASSERT_EQ(position.GetKeyCount(), 3);
    EXPECT_NEAR(position.GetKey(2).time, 1.1f, 1e-6f); // one frame past the range
    EXPECT_EQ(position.GetKey(2).value.x, position.GetKey(0).value.x);
    EXPECT_EQ(position.m_PostInfinity, kCurveWrapClamp);
    EXPECT_EQ(copy.GetFloatCurves()[0].classID, 108);
    EXPECT_EQ(copy.GetFloatCurves()[0].attribute, "m_Intensity");
    EXPECT_EQ(copy.GetFloatCurves()[0].path, "a/b");
    // The rotation's loop key on the hemisphere of the key before it.
    const AnimationCurveQuat& rotation = copy.GetRotationCurves()[0].curve;
    const int last = rotation.GetKeyCount() - 1;
    EXPECT_GE(Dot(rotation.GetKey(last).value, rotation.GetKey(last - 1).value), 0.0f);
    // The clip's own range must take in the added loop frame.
    EXPECT_NEAR(copy.GetRange().second, 1.1f, 1e-6f);
}
} // namespace cliptest::curveeditingtest
