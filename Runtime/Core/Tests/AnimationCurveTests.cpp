/*
 * Checks keyframe curves: evaluation between keys, stepped segments, wrapping outside the keys,
 * editing and segment search. Evaluate and EvaluateClamp each keep a cache of the last segment, so
 * many tests look at the cached time range as well as the value. Evaluation fills a cache, and
 * changes made through the curve's methods empty it. Code that writes the members directly has to
 * call InvalidateCache itself. Ramp supplies the usual curve, a straight line from (0, 0) to (2,
 * 2), on which expected values can be read off the time.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstddef>
#include <limits>
#include "Runtime/Core/Math/AnimationCurve.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

// Keys (0, 0) and (2, 2) with slope 1: the value equals the time inside.
AnimationCurve Ramp(int preScript, int postScript)
{
    AnimationCurve c;
    c.AddKey(Key(0, 0, 1, 1));
    c.AddKey(Key(2, 2, 1, 1));
    // The setters take script numbers such as 8 for clamp, which differ from the values stored in
    // the members.
    c.SetPreInfinity(preScript);
    c.SetPostInfinity(postScript);
    return c;
}

// Clamp reads back as 8, whatever number selected it.
const int kScriptClamp = 8, kScriptRepeat = 2, kScriptPingPong = 4;
} // namespace

// Pins the sizes and offsets of the packed float layout. A key is one time followed by value, in
// slope and out slope: 1 + 3 * 3 = 10 floats or 40 bytes for vectors, 1 + 3 * 4 = 13 floats or 52
// bytes for quaternions.
TEST(AnimationCurve, KeyframeLayout)
{
    EXPECT_EQ(sizeof(Keyframe), 16u);
    EXPECT_EQ(offsetof(Keyframe, time), 0u);
    EXPECT_EQ(offsetof(Keyframe, value), 4u);
    EXPECT_EQ(offsetof(Keyframe, inSlope), 8u);
    EXPECT_EQ(offsetof(Keyframe, outSlope), 12u);
    EXPECT_EQ(sizeof(KeyframeTpl<Vector3f>), 40u);
    EXPECT_EQ(sizeof(KeyframeTpl<Quaternionf>), 52u);
    Keyframe k;
    EXPECT_EQ(k.time, 0.0f);
    EXPECT_EQ(k.value, 0.0f);
    KeyframeTpl<Quaternionf> q(1.0f, Quaternionf::identity());
    // Slopes start at zero in all four components; the identity would put a 1 into w.
    EXPECT_EQ(q.inSlope, Quaternionf(0, 0, 0, 0));
}

TEST(AnimationCurve, DefaultState)
{
    AnimationCurve c;
    EXPECT_EQ(c.GetKeyCount(), 0);
    EXPECT_EQ(c.m_PreInfinity, kCurveWrapClamp);
    EXPECT_EQ(c.m_PostInfinity, kCurveWrapClamp);
    // An infinite start time marks an empty cache, since no finite time lies at or after it.
    EXPECT_EQ(c.GetCache().time, kInf);
    EXPECT_EQ(c.GetClampCache().time, kInf);
    EXPECT_EQ(c.m_Curve.get_label(), kMemDynamicArray);
    // Without keys the range is inverted, so its start is above its end and no time falls inside.
    EXPECT_EQ(c.GetRange().first, kInf);
    EXPECT_EQ(c.GetRange().second, -kInf);
}

TEST(AnimationCurve, EmptyAndSingleKeyCurves)
{
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(0.5f), 0.0f);
    // Callers must check for keys; without them the answers are still defined.
    EXPECT_EQ(empty.EvaluateClamp(0.5f), 0.0f);
    EXPECT_EQ(empty.EvaluateWithoutCache(0.5f), 0.0f);
    EXPECT_EQ(empty.WrapTime(0.5f), 0.5f);

    AnimationCurve one = Ramp(kScriptRepeat, kScriptPingPong);
    // Removes the half-open range from 1 to 2, that is, the second key only.
    one.RemoveKeys(1, 2);
    ASSERT_EQ(one.GetKeyCount(), 1);
    // A single key is constant everywhere, even with repeat and ping-pong set, where the wrap
    // length would be zero.
    for (float t : {-100.0f, 0.0f, 0.5f, 1e9f})
    {
        EXPECT_EQ(one.Evaluate(t), 0.0f);
        EXPECT_EQ(one.EvaluateClamp(t), 0.0f);
    }
    EXPECT_EQ(one.GetCache().time, kInf); // no cache written
}

TEST(AnimationCurve, SmoothStepAndItsCache)
{
    AnimationCurve c;
    c.AddKey(Keyframe(0, 0));
    c.AddKey(Keyframe(1, 1));
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 0.5f);
    EXPECT_EQ(c.GetCache().time, 0.0f);
    EXPECT_EQ(c.GetCache().timeEnd, 1.0f);
    EXPECT_EQ(c.GetCache().index, 0);
    // With flat slopes at 0.25: 3 * 0.0625 - 2 * 0.015625 = 0.1875 - 0.03125 = 0.15625.
    EXPECT_FLOAT_EQ(c.Evaluate(0.25f), 0.15625f); // 3t^2 - 2t^3
    EXPECT_FLOAT_EQ(c.EvaluateClamp(0.25f), 0.15625f);
    // The clamp cache was filled by its own call, not by the Evaluate calls before it.
    EXPECT_EQ(c.GetClampCache().timeEnd, 1.0f);
}

TEST(AnimationCurve, CacheMatchesUncachedEvaluationAcrossManyKeys)
{
    // Hermite segments with varied slopes; walking times forward, backward and
    // jumping exercises the hint search and the binary search.
    AnimationCurve cached, reference;
    for (int i = 0; i < 20; ++i)
    {
        // The key times run 0, 0.6, 1.2, 1.5 and so on: strictly ascending, but with uneven gaps,
        // so a segment cannot be found by plain division.
        Keyframe k = Key(i * 0.5f + (i % 3) * 0.1f, std::sin(i * 0.7f), std::cos(i * 0.3f), std::cos(i * 0.9f));
        cached.AddKey(k);
        reference.AddKey(k);
    }
    float times[] = {0.0f, 0.05f, 0.3f, 0.9f, 1.4f, 2.0f, 1.0f, 0.6f, 0.1f, 7.3f, 3.3f, 3.2f, 9.0f, 0.51f, 5.55f};
    for (float t : times)
    {
        float a = cached.Evaluate(t);
        float b = reference.EvaluateWithoutCache(t);
        // A tolerance is allowed here, as the cached and the direct evaluation may round
        // differently.
        EXPECT_NEAR(a, b, 1e-4f) << t;
        // A copy with empty caches, so its search gets no help from earlier times.
        AnimationCurve fresh = reference;
        fresh.InvalidateCache();
        // Compared exactly: earlier calls may change how the segment is found, but not the result.
        EXPECT_EQ(cached.EvaluateClamp(t), fresh.EvaluateClamp(t)) << t;
    }
}

TEST(AnimationCurve, SteppedSegments)
{
    AnimationCurve c;
    // An infinite slope turns the segment into a step, which holds the left value 3 until the next
    // key.
    c.AddKey(Key(0, 3, 0, kInf));
    c.AddKey(Key(1, 7));
    for (float t : {0.0f, 0.3f, 0.99f})
    {
        EXPECT_EQ(c.Evaluate(t), 3.0f);
        EXPECT_EQ(c.EvaluateWithoutCache(t), 3.0f);
    }
    // The step ends exactly at the right key, whose own value applies from there.
    EXPECT_EQ(c.Evaluate(1.0f), 7.0f);

    // Vector curves step per component.
    AnimationCurveVec3 v;
    KeyframeTpl<Vector3f> a(0, Vector3f(1, 1, 1)), b(1, Vector3f(2, 2, 2));
    a.outSlope = Vector3f(kInf, 0, 0);
    v.AddKey(a);
    v.AddKey(b);
    Vector3f mid = v.EvaluateClamp(0.5f);
    EXPECT_EQ(mid.x, 1.0f);
    // Only x has the infinite slope. The others follow the smooth curve, halfway between 1 and 2.
    EXPECT_FLOAT_EQ(mid.y, 1.5f);
    EXPECT_FLOAT_EQ(mid.z, 1.5f);

    // Rotation curves step whole: one infinite component holds all four.
    AnimationCurveQuat q;
    KeyframeTpl<Quaternionf> qa(0, Quaternionf(0, 0, 0, 1)), qb(1, Quaternionf(0, 1, 0, 0));
    // The slope into the right key is enough; the left key's out slope is finite here.
    qb.inSlope = Quaternionf(0, 0, kInf, 0);
    q.AddKey(qa);
    q.AddKey(qb);
    EXPECT_EQ(q.EvaluateClamp(0.5f), Quaternionf(0, 0, 0, 1));
}

// The helpers correct an already computed value or slope in place, so components without a step
// must keep what the caller passed in.
TEST(AnimationCurve, SteppedHelpers)
{
    KeyframeTpl<Vector3f> l(0, Vector3f(1, 2, 3)), r(1, Vector3f(4, 5, 6));
    l.outSlope = Vector3f(0, kInf, 0);
    Vector3f value(9, 9, 9), slope(0, 0, 0);
    HandleSteppedValue(l, r, value);
    HandleSteppedSlope(l, r, slope);
    // Only y is stepped and takes the left key's 2; the 9s are the caller's values.
    EXPECT_EQ(value, Vector3f(9, 2, 9));
    EXPECT_EQ(slope, Vector3f(0, kInf, 0));

    KeyframeTpl<Quaternionf> ql(0, Quaternionf(1, 2, 3, 4)), qr(1, Quaternionf());
    qr.inSlope = Quaternionf(0, 0, 0, kInf);
    Quaternionf qv(9, 9, 9, 9), qs(0, 0, 0, 0);
    HandleSteppedValue(ql, qr, qv);
    HandleSteppedSlope(ql, qr, qs);
    EXPECT_EQ(qv, Quaternionf(1, 2, 3, 4));
    // The quaternion slope is set per component, while the value above was replaced as a whole.
    EXPECT_EQ(qs, Quaternionf(0, 0, 0, kInf));
}

TEST(AnimationCurve, WrapModesOutsideTheKeys)
{
    struct Case
    {
        int pre, post;
        float t, expected;
    } cases[] = {
        {kScriptRepeat, kScriptRepeat, 5.0f, 1.0f},
        {kScriptRepeat, kScriptRepeat, 2.0f, 0.0f},
        {kScriptRepeat, kScriptRepeat, -0.5f, 1.5f},
        {kScriptPingPong, kScriptPingPong, 3.0f, 1.0f},
        {kScriptPingPong, kScriptPingPong, 5.0f, 1.0f},
        {kScriptPingPong, kScriptPingPong, 2.0f, 2.0f},
        {kScriptPingPong, kScriptPingPong, -0.5f, 0.5f},
        {kScriptClamp, kScriptClamp, 2.0f, 2.0f},
        {kScriptClamp, kScriptClamp, 100.0f, 2.0f},
        {kScriptClamp, kScriptClamp, -5.0f, 0.0f},
        {kScriptClamp, kScriptRepeat, -5.0f, 0.0f},
        {kScriptRepeat, kScriptClamp, 3.0f, 2.0f},
    };
    // The keys span 0 to 2. Repeat takes 5 to 5 - 4 = 1 and restarts exactly at the end, so 2
    // gives 0. Ping-pong has a period of 4: 3 runs back to 1, 5 is again 1, and -0.5 mirrors to
    // 0.5. The last two cases show that each side follows its own mode.
    for (const Case& c : cases)
    {
        AnimationCurve curve = Ramp(c.pre, c.post);
        EXPECT_NEAR(curve.Evaluate(c.t), c.expected, 1e-5f) << c.pre << " " << c.post << " t=" << c.t;
        // Again, now from the cache where one was written.
        EXPECT_NEAR(curve.Evaluate(c.t), c.expected, 1e-5f) << c.pre << " " << c.post << " t=" << c.t;
    }
}

TEST(AnimationCurve, RepeatShiftsTheCacheToTheRepetition)
{
    AnimationCurve c = Ramp(kScriptRepeat, kScriptRepeat);
    EXPECT_NEAR(c.Evaluate(5.0f), 1.0f, 1e-6f);
    // Time 5 lies in the third repetition, from 4 to 6. The cached range is moved there, so 5.5 is
    // served from it without wrapping again.
    EXPECT_EQ(c.GetCache().time, 4.0f);
    EXPECT_EQ(c.GetCache().timeEnd, 6.0f);
    EXPECT_NEAR(c.Evaluate(5.5f), 1.5f, 1e-6f);
    EXPECT_EQ(c.GetCache().time, 4.0f);
}

TEST(AnimationCurve, ClampCachesCoverThousandUnitsBeforeAndAllAfter)
{
    AnimationCurve c = Ramp(kScriptClamp, kScriptClamp);
    EXPECT_EQ(c.Evaluate(-5.0f), 0.0f);
    // Before the first key the constant is cached from 1000 units below the requested time, -5 -
    // 1000 = -1005, up to that key.
    EXPECT_EQ(c.GetCache().time, -1005.0f);
    EXPECT_EQ(c.GetCache().timeEnd, 0.0f);
    EXPECT_EQ(c.Evaluate(-500.0f), 0.0f);
    EXPECT_EQ(c.GetCache().time, -1005.0f); // reused

    EXPECT_EQ(c.Evaluate(2.0f), 2.0f);
    EXPECT_EQ(c.GetCache().time, 2.0f);
    // At or after the last key the value never changes again, so the range has no end.
    EXPECT_EQ(c.GetCache().timeEnd, kInf);

    // EvaluateClamp goes through the segment search at exactly the last key.
    EXPECT_EQ(c.EvaluateClamp(2.0f), 2.0f);
    EXPECT_EQ(c.GetClampCache().time, 2.0f);
    EXPECT_EQ(c.GetClampCache().timeEnd, 2.0f);
    EXPECT_EQ(c.EvaluateClamp(-5.0f), 0.0f);
    EXPECT_EQ(c.GetClampCache().time, -1005.0f);
}

// Each evaluation path writes only its own cache, because the two store ranges of different
// meaning: the repeat range 4 to 6 would be wrong for clamping.
TEST(AnimationCurve, TheTwoCachesAreIndependent)
{
    AnimationCurve c = Ramp(kScriptRepeat, kScriptRepeat);
    c.Evaluate(5.0f);
    AnimationCurve::Cache before = c.GetCache();
    c.EvaluateClamp(0.5f);
    EXPECT_EQ(c.GetCache().time, before.time);
    EXPECT_EQ(c.GetCache().timeEnd, before.timeEnd);
    EXPECT_EQ(c.GetClampCache().time, 0.0f);
    EXPECT_NEAR(c.Evaluate(5.5f), 1.5f, 1e-6f);
    EXPECT_EQ(c.GetClampCache().time, 0.0f);
    // The uncached evaluation writes neither.
    c.EvaluateWithoutCache(1.25f);
    EXPECT_EQ(c.GetCache().time, before.time);
    EXPECT_EQ(c.GetClampCache().time, 0.0f);
}

TEST(AnimationCurve, WrapTime)
{
    struct Case
    {
        int mode;
        float t, expected;
    } cases[] = {
        {kScriptClamp, -1.0f, 1.0f}, {kScriptClamp, 9.0f, 3.0f}, {kScriptClamp, 2.0f, 2.0f},
        {kScriptRepeat, 4.0f, 2.0f}, {kScriptRepeat, 0.5f, 2.5f}, {kScriptRepeat, 3.0f, 3.0f},
        {kScriptPingPong, 4.0f, 2.0f}, {kScriptPingPong, 6.0f, 2.0f}, {kScriptPingPong, 0.0f, 2.0f},
    };
    // The keys lie at 1 and 3, so the length is 2 and offsets count from 1. Repeat takes 0.5 to
    // 2.5; ping-pong takes 6, offset 5, back to offset 1 and time 2. A time exactly on the last
    // key stays 3 under repeat, whereas Evaluate restarts there.
    for (const Case& c : cases)
    {
        AnimationCurve curve;
        curve.AddKey(Keyframe(1, 0));
        curve.AddKey(Keyframe(3, 1));
        curve.SetPreInfinity(c.mode);
        curve.SetPostInfinity(c.mode);
        EXPECT_FLOAT_EQ(curve.WrapTime(c.t), c.expected) << c.mode << " " << c.t;
    }
}

TEST(AnimationCurve, ScriptWrapNumbers)
{
    struct Case
    {
        int set;
        SInt32 stored;
        int get;
    } cases[] = {
        {0, kCurveWrapClamp, 8}, {1, kCurveWrapClamp, 8}, {2, kCurveWrapRepeat, 2},
        {4, kCurveWrapPingPong, 4}, {8, kCurveWrapClamp, 8}, {-3, kCurveWrapClamp, 8},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = Ramp(kScriptClamp, kScriptClamp);
        // Both caches are filled first, so the checks below can see the setter empty them.
        curve.Evaluate(1.0f);
        curve.EvaluateClamp(1.0f);
        curve.SetPreInfinity(c.set);
        EXPECT_EQ(curve.m_PreInfinity, c.stored);
        EXPECT_EQ(curve.GetPreInfinity(), c.get);
        EXPECT_EQ(curve.GetCache().time, kInf);
        EXPECT_EQ(curve.GetClampCache().time, kInf);
        // Filled again, since the first setter has just emptied the cache.
        curve.Evaluate(1.0f);
        curve.SetPostInfinity(c.set);
        EXPECT_EQ(curve.m_PostInfinity, c.stored);
        EXPECT_EQ(curve.GetPostInfinity(), c.get);
        EXPECT_EQ(curve.GetCache().time, kInf);
    }
    // An unknown stored mode behaves as clamp.
    AnimationCurve curve = Ramp(kScriptClamp, kScriptClamp);
    // Written past the setter, which would have turned 7 into clamp and emptied the caches; hence
    // the explicit InvalidateCache.
    curve.m_PostInfinity = 7;
    curve.InvalidateCache();
    EXPECT_EQ(curve.Evaluate(5.0f), 2.0f);
    EXPECT_EQ(curve.WrapTime(5.0f), 2.0f);
}

// AddKey returns the index at which the key was placed, or -1 when it was refused. Keys may come
// in any order.
TEST(AnimationCurve, AddKeyKeepsOrderAndRejectsDuplicates)
{
    AnimationCurve c;
    EXPECT_EQ(c.AddKey(Keyframe(2, 20)), 0);
    EXPECT_EQ(c.AddKey(Keyframe(0, 0)), 0);
    EXPECT_EQ(c.AddKey(Keyframe(1, 10)), 1);
    EXPECT_EQ(c.AddKey(Keyframe(3, 30)), 3);
    EXPECT_EQ(c.AddKey(Keyframe(1, 99)), -1);
    // NaN compares false with every time, so it has no place in the order and must be refused.
    EXPECT_EQ(c.AddKey(Keyframe(NAN, 99)), -1);
    ASSERT_EQ(c.GetKeyCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(c.GetKey(i).time, float(i));
        EXPECT_EQ(c.GetKey(i).value, 10.0f * i);
    }
    // Storage grows by exactly one key at a time.
    EXPECT_EQ(c.m_Curve.capacity(), 4u);

    AnimationCurve nanFirst;
    // An empty curve has no key to compare with, so NaN needs its own check here.
    EXPECT_EQ(nanFirst.AddKey(Keyframe(NAN, 1)), -1);
    EXPECT_EQ(nanFirst.AddKey(Keyframe(0, 1)), 0);
}

TEST(AnimationCurve, AddKeyCopiesOutOfStorageItDoesNotOwn)
{
    Keyframe stored[2] = {Keyframe(0, 1), Keyframe(2, 3)};
    AnimationCurve c;
    // The curve now refers to the caller's array without owning it.
    c.m_Curve.assign_external(stored, stored + 2);
    c.InvalidateCache();
    EXPECT_EQ(c.AddKey(Keyframe(1, 2)), 1);
    EXPECT_TRUE(c.m_Curve.owns_data());
    // An insertion in place would have moved key 1 into this slot, so the 2 shows that the array
    // was left alone.
    EXPECT_EQ(stored[1].time, 2.0f);
    EXPECT_EQ(c.GetKeyCount(), 3);
    c.RemoveKeys(0, 1);
    EXPECT_EQ(c.GetKey(0).time, 1.0f);
}

TEST(AnimationCurve, RemoveKeys)
{
    AnimationCurve c;
    for (int i = 0; i < 5; ++i)
        c.AddKey(Keyframe(float(i), float(i)));
    c.Evaluate(3.5f);
    // The end is exclusive: keys 1 and 2 go, and 0, 3 and 4 remain.
    c.RemoveKeys(1, 3);
    ASSERT_EQ(c.GetKeyCount(), 3);
    EXPECT_EQ(c.GetKey(1).time, 3.0f);
    EXPECT_EQ(c.GetCache().time, kInf);
    EXPECT_EQ(c.GetCache().index, 0);
    // A negative start, an end past the keys, a reversed range and an empty one must all change
    // nothing.
    for (auto range : {std::pair<int, int>(-1, 2), {2, 9}, {2, 1}, {1, 1}})
    {
        c.RemoveKeys(range.first, range.second);
        EXPECT_EQ(c.GetKeyCount(), 3);
    }
}

TEST(AnimationCurve, StaleHintAfterDirectEditIsHarmless)
{
    AnimationCurve c;
    for (int i = 0; i < 10; ++i)
        c.AddKey(Keyframe(float(i), float(i)));
    // Leaves index 8 in both caches as the starting point for later searches.
    c.Evaluate(8.5f);
    c.EvaluateClamp(8.5f);
    c.m_Curve.resize_uninitialized(3); // without InvalidateCache: the index is now past the keys
    EXPECT_NEAR(c.EvaluateWithoutCache(1.5f), 1.5f, 1e-5f);
    int lhs = -1, rhs = -1;
    // With 3 keys left, index 8 is out of range and must not be used to read a key; the search
    // still finds the pair 1 and 2 around 1.5.
    c.FindIndex(c.GetCache(), 1.5f, lhs, rhs);
    EXPECT_EQ(lhs, 1);
    EXPECT_EQ(rhs, 2);
}

TEST(AnimationCurve, FindSegment)
{
    AnimationCurve c;
    for (float t : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f})
        c.AddKey(Keyframe(t, t));
    struct Case
    {
        float t;
        int segment;
    } cases[] = {{0.0f, -1}, {7.0f, -1}, {-1.0f, -1}, {8.0f, -1}, {0.5f, 0}, {1.0f, 0}, {1.5f, 1}, {6.9f, 6}, {NAN, 0}};
    // The result is the index of the segment's left key. A time exactly on an inner key belongs to
    // the segment before it, so 1.0 gives 0. The two end keys and times beyond them give -1, and
    // NaN gives 0.
    for (const Case& k : cases)
        EXPECT_EQ(c.FindSegment(k.t), k.segment) << k.t;

    struct HintCase
    {
        int hint;
        float t;
        int segment;
    } hints[] = {
        {2, 3.5f, 3}, {2, 4.5f, 4}, {2, 6.5f, 6}, {5, 4.5f, 4}, {5, 2.5f, 2}, {5, 1.5f, 1},
        {-1, 2.5f, 2}, {0, 7.0f, 6}, {3, 0.0f, 0}, {6, -3.0f, 0}, {99, 2.5f, 2},
    };
    // The hint affects only the way to the answer, so near, distant and invalid hints such as -1
    // and 99 find the same segment. Unlike FindSegment, times at or beyond the ends go to the
    // first or last segment.
    for (const HintCase& h : hints)
        EXPECT_EQ(c.FindSegmentWithHint(h.hint, h.t), h.segment) << h.hint << " " << h.t;

    AnimationCurve empty;
    EXPECT_EQ(empty.FindSegment(0.0f), -1);
    // Without keys even NaN gives -1, not segment 0.
    EXPECT_EQ(empty.FindSegment(NAN), -1);
    EXPECT_EQ(empty.FindSegmentWithHint(0, 0.0f), -1);
}

// Stretching time by 2 moves the key at 2 to 4 and halves the slopes, which keeps the shape: the
// value at 2 is the one formerly at 1.
TEST(AnimationCurve, ScaleTime)
{
    AnimationCurve c = Ramp(kScriptClamp, kScriptClamp);
    c.Evaluate(1.0f);
    c.ScaleTime(2.0f);
    EXPECT_EQ(c.GetCache().time, kInf);
    EXPECT_EQ(c.GetKey(1).time, 4.0f);
    EXPECT_EQ(c.GetKey(1).inSlope, 0.5f);
    EXPECT_NEAR(c.Evaluate(2.0f), 1.0f, 1e-6f);
}

TEST(AnimationCurve, NonFiniteTimesGiveDefinedResults)
{
    for (int mode : {kScriptClamp, kScriptRepeat, kScriptPingPong})
    {
        AnimationCurve c = Ramp(mode, mode);
        // Includes finite times so large that a quotient by the curve length no longer fits an
        // integer.
        for (float t : {NAN, kInf, -kInf, 1e30f, -1e30f})
        {
            c.Evaluate(t);
            c.EvaluateClamp(t);
            c.EvaluateWithoutCache(t);
        }
        // NaN is passed on in each mode instead of being clamped to a key.
        EXPECT_TRUE(std::isnan(c.Evaluate(NAN)));
    }
    AnimationCurve c = Ramp(kScriptClamp, kScriptClamp);
    // Infinite times clamp to the nearest end key, 2 after the curve and 0 before it.
    EXPECT_EQ(c.Evaluate(kInf), 2.0f);
    EXPECT_EQ(c.EvaluateClamp(kInf), 2.0f);
    EXPECT_EQ(c.Evaluate(-kInf), 0.0f);
    EXPECT_EQ(c.EvaluateClamp(-kInf), 0.0f);
}
