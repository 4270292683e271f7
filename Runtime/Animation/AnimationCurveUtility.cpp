/*
 * Edits keyframed curves in place and copies ranges of them, treating float, vector and quaternion
 * values alike by working component by component through Components. CopyClipCurvesInRange takes
 * the longest path: each curve goes through CopyCurveRange, which locates the end keys with
 * FindClosestKeyIndex and builds missing ones with InterpolateKeyframe, then optionally through
 * AddLoopKey and, for rotations, a sign fix. Smoothing reads only key times and values and writes
 * only slopes, so it has to follow any change to those. Code that writes m_Curve directly must
 * call InvalidateCache afterwards.
 */
#include "Runtime/Animation/AnimationCurveUtility.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Animation/AnimationClip.h"

namespace curveutility
{
constexpr float kTimeEpsilon = 0.00001f;
// Serves CopyCurveRange twice: as the narrowest range it accepts and as the distance within which
// an end snaps to an existing key.
constexpr float kRangeEpsilon = 0.001f;
constexpr float kMergeEpsilon = 0.000002f;

// Lets the templates loop over a value's floats. The primary template has no definition, so an
// unsupported type fails to compile.
template<class T> struct Components;
template<> struct Components<float>
{
    static constexpr int kCount = 1;
    static float& At(float& v, int) { return v; }
    static float At(const float& v, int) { return v; }
    static float Zero() { return 0.0f; }
};
template<> struct Components<Vector3f>
{
    static constexpr int kCount = 3;
    static float& At(Vector3f& v, int i) { return v[i]; }
    static float At(const Vector3f& v, int i) { return v[i]; }
    static Vector3f Zero() { return Vector3f(0.0f, 0.0f, 0.0f); }
};
template<> struct Components<Quaternionf>
{
    static constexpr int kCount = 4;
    static float& At(Quaternionf& v, int i) { return v[i]; }
    static float At(const Quaternionf& v, int i) { return v[i]; }
    static Quaternionf Zero() { return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f); }
};

// Difference quotient that counts as 0 across (almost) no time.
inline float GuardedSlope(float dy, float dt)
{
    return std::fabs(dt) <= kTimeEpsilon ? 0.0f : dy / dt;
}

// Unlike GuardedSlope this rejects only an exact zero, so end keys a tiny time apart still get a
// steep quotient.
inline float EndSlope(float dy, float dt)
{
    return dt == 0.0f ? 0.0f : dy / dt;
}

// The float smoothing rule, on component c of a key's value.
template<class T>
void SmoothComponent(AnimationCurveTpl<T>& curve, int i, int c, float bias)
{
    typedef Components<T> C;
    auto& keys = curve.m_Curve;
    const int n = curve.GetKeyCount();
    float slope;
    // An end key has one segment, so bias has no effect on it. keys[1] is read unchecked;
    // SmoothTangentsTpl makes sure there are two keys.
    if (i == 0)
        slope = EndSlope(C::At(keys[1].value, c) - C::At(keys[0].value, c), keys[1].time - keys[0].time);
    else if (i == n - 1)
        slope = EndSlope(C::At(keys[i].value, c) - C::At(keys[i - 1].value, c), keys[i].time - keys[i - 1].time);
    else
    {
        const float dPrev =
            GuardedSlope(C::At(keys[i].value, c) - C::At(keys[i - 1].value, c), keys[i].time - keys[i - 1].time);
        const float dNext =
            GuardedSlope(C::At(keys[i + 1].value, c) - C::At(keys[i].value, c), keys[i + 1].time - keys[i].time);
        // With keys (0, 0), (1, 2) and (3, 3) the middle key has dPrev 2 and dNext 0.5, so bias 0
        // gives 1.25, bias 1 gives 2 and bias -1 gives 0.5.
        slope = (1.0f + bias) * 0.5f * dPrev + (1.0f - bias) * 0.5f * dNext;
    }
    C::At(keys[i].inSlope, c) = slope;
    C::At(keys[i].outSlope, c) = slope;
}

template<class T>
void SmoothTangentsTpl(AnimationCurveTpl<T>& curve, int index, float bias)
{
    if (curve.GetKeyCount() < 2 || index < 0 || index >= curve.GetKeyCount())
        return;
    for (int c = 0; c < Components<T>::kCount; ++c)
        SmoothComponent(curve, index, c, bias);
    curve.InvalidateCache();
}

template<class T>
void SetComponent(KeyframeTpl<T>& key, int k, float value, float inSlope, float outSlope)
{
    Components<T>::At(key.value, k) = value;
    Components<T>::At(key.inSlope, k) = inSlope;
    Components<T>::At(key.outSlope, k) = outSlope;
}

template<class T>
void MergeComponentCurveTpl(const AnimationCurve& source, int k, AnimationCurveTpl<T>& destination)
{
    typedef Components<T> C;
    if (k < 0 || k >= C::kCount)
        return;
    if (k == 0)
    {
        destination.m_PreInfinity = source.m_PreInfinity;
        destination.m_PostInfinity = source.m_PostInfinity;
    }
    const int sourceCount = source.GetKeyCount();
    if (destination.GetKeyCount() == 0)
    {
        // An empty destination takes the source's keys one to one, in the source's order. The
        // other components stay zero until their own merges fill them.
        for (int i = 0; i < sourceCount; ++i)
        {
            const Keyframe& from = source.GetKey(i);
            KeyframeTpl<T> key;
            key.time = from.time;
            key.value = key.inSlope = key.outSlope = C::Zero();
            SetComponent(key, k, from.value, from.inSlope, from.outSlope);
            destination.m_Curve.push_back(key);
        }
        destination.InvalidateCache();
        return;
    }

    // Every source time becomes a destination key time.
    int hint = 0;
    for (int i = 0; i < sourceCount; ++i)
    {
        const float t = source.GetKey(i).time;
        // One key makes no segment to interpolate, so it is repeated at t. If t is its own time,
        // AddKey adds nothing and the next source key comes here again.
        if (destination.GetKeyCount() < 2)
        {
            KeyframeTpl<T> copy = destination.GetKey(0);
            copy.time = t;
            destination.AddKey(copy);
            continue;
        }
        const int s = destination.FindSegmentWithHint(hint, t);
        hint = s;
        // A time this close to an existing key adds none; the second pass uses the same tolerance,
        // so that key still takes the source key's exact values.
        if (std::fabs(t - destination.GetKey(s).time) <= kMergeEpsilon ||
            std::fabs(t - destination.GetKey(s + 1).time) <= kMergeEpsilon)
            continue;
        // Interpolating keeps the other components near their former course; component k is
        // overwritten below.
        destination.AddKey(InterpolateKeyframe(destination.GetKey(s), destination.GetKey(s + 1), t));
    }

    // Then every destination key takes component k from the source.
    hint = 0;
    for (auto& key : destination.m_Curve)
    {
        if (sourceCount == 0)
            SetComponent(key, k, 0.0f, 0.0f, 0.0f);
        else if (sourceCount == 1)
            SetComponent(key, k, source.GetKey(0).value, 0.0f, 0.0f);
        else
        {
            const int s = source.FindSegmentWithHint(hint, key.time);
            hint = s;
            Keyframe from;
            // A matching source key is copied whole because its two slopes may differ, whereas
            // InterpolateKeyframe makes them equal.
            if (std::fabs(source.GetKey(s).time - key.time) <= kMergeEpsilon)
                from = source.GetKey(s);
            else if (std::fabs(source.GetKey(s + 1).time - key.time) <= kMergeEpsilon)
                from = source.GetKey(s + 1);
            else
                from = InterpolateKeyframe(source.GetKey(s), source.GetKey(s + 1), key.time);
            SetComponent(key, k, from.value, from.inSlope, from.outSlope);
        }
    }
    destination.InvalidateCache();
}

// Fills in the other fields only once the curve has been copied, so after false the caller just
// drops copy. The wrap modes are set here because CopyCurveRange transfers only keys.
template<class Record, class Curve>
bool CopyRecordInRange(const Record& source, Record& copy, const Curve& sourceCurve, Curve& copyCurve, float lo,
                       float hi)
{
    if (!CopyCurveRange(sourceCurve, copyCurve, lo, hi))
        return false;
    copyCurve.SetPreInfinity(1);
    copyCurve.SetPostInfinity(1);
    copy.path = source.path;
    return true;
}
} // namespace curveutility

int AddKeyAndSmooth(AnimationCurve& curve, float time, float value)
{
    const int index = curve.AddKey(Keyframe(time, value));
    if (index < 0)
        return -1;
    // The neighbours' slopes depend on the new key too. The order of the three calls is free, as
    // smoothing reads no slopes.
    if (index > 0)
        SmoothTangents(curve, index - 1, 0.0f);
    SmoothTangents(curve, index, 0.0f);
    if (index + 1 < curve.GetKeyCount())
        SmoothTangents(curve, index + 1, 0.0f);
    return index;
}

int MoveKey(AnimationCurve& curve, int index, const Keyframe& key)
{
    if (index < 0 || index >= curve.GetKeyCount())
        return -1;
    // The key is taken out first so that it cannot count as its own neighbour in the search below;
    // the copy lets it be put back.
    const Keyframe old = curve.GetKey(index);
    curve.RemoveKeys(index, index + 1);
    Keyframe moved = key;
    const int s = curve.FindSegment(key.time);
    if (s >= 0)
    {
        const int n = curve.GetKeyCount();
        auto near = [&](int i) { return std::fabs(curve.GetKey(i).time - key.time) <= curveutility::kTimeEpsilon; };
        // With keys at 0, 1 and 2, moving key 1 to 2.000005 finds key 2 too near, so the key goes
        // back to time 1 but keeps its new value and slopes.
        if ((s > 0 && near(s - 1)) || near(s) || (s + 1 < n && near(s + 1)) || near(n - 1))
            moved.time = old.time;
    }
    const int result = curve.AddKey(moved);
    if (result < 0)
    {
        // The new time is taken by another key: the key stays as it was.
        curve.AddKey(old);
        return -1;
    }
    return result;
}

void SmoothTangents(AnimationCurve& curve, int index, float bias)
{
    curveutility::SmoothTangentsTpl(curve, index, bias);
}

void SmoothTangents(AnimationCurveQuat& curve, int index, float bias)
{
    curveutility::SmoothTangentsTpl(curve, index, bias);
}

// The keys must be sorted by time. For keys at 0, 1 and 3 and time 2, lower_bound stops at 3; the
// key at 1 is equally far, and the strict comparison lets it win, giving index 1.
template<class T>
int FindClosestKeyIndex(const AnimationCurveTpl<T>& curve, float time)
{
    const auto& keys = curve.m_Curve;
    const int n = curve.GetKeyCount();
    const auto found =
        std::lower_bound(keys.begin(), keys.end(), time, [](const KeyframeTpl<T>& k, float t) { return k.time < t; });
    if (found == keys.end())
        return n - 1;
    const int p = static_cast<int>(found - keys.begin());
    const int before = std::max(p - 1, 0);
    return std::fabs(keys[p].time - time) < std::fabs(keys[before].time - time) ? p : before;
}

template<class T>
KeyframeTpl<T> InterpolateKeyframe(const KeyframeTpl<T>& a, const KeyframeTpl<T>& b, float time)
{
    typedef curveutility::Components<T> C;
    KeyframeTpl<T> result;
    result.time = time;
    const float dx = b.time - a.time;
    // A zero-length segment has no inner position, so u jumps from 0 to 1 once time passes a.
    const float u = dx != 0.0f ? (time - a.time) / dx : (time <= a.time ? 0.0f : 1.0f);
    // The margin lets a u that rounding pushed just past 0 or 1 still use the Hermite formula
    // instead of getting zero slopes.
    if (u < -0.00001f || u > 1.00001f)
    {
        result.value = u < 0.0f ? a.value : b.value;
        result.inSlope = result.outSlope = C::Zero();
        return result;
    }
    const float u2 = u * u, u3 = u2 * u;
    const float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    const float h10 = u3 - 2.0f * u2 + u;
    const float h01 = 3.0f * u2 - 2.0f * u3;
    const float h11 = u3 - u2;
    T value = C::Zero(), slope = C::Zero();
    for (int c = 0; c < C::kCount; ++c)
    {
        const float y0 = C::At(a.value, c), m0 = C::At(a.outSlope, c);
        const float y1 = C::At(b.value, c), m1 = C::At(b.inSlope, c);
        // Slopes are per unit of time but the basis runs over u, hence the factor dx here and the
        // division by dx below. Between (0, 0) and (2, 4) with zero slopes, time 1 gives u 0.5,
        // h00 and h01 0.5, value 2 and slope 6 / 2 = 3.
        C::At(value, c) = h00 * y0 + h10 * (dx * m0) + h01 * y1 + h11 * (dx * m1);
        // Dividing by a dx this small gives no usable slope, so a fixed steep one stands in.
        if (dx > 1.7453293e-7f)
            C::At(slope, c) = (y1 * (6.0f * u - 6.0f * u2) + y0 * (6.0f * u2 - 6.0f * u) +
                               dx * m0 * (3.0f * u2 - 4.0f * u + 1.0f) + dx * m1 * (3.0f * u2 - 2.0f * u)) /
                              dx;
        else
            C::At(slope, c) = 5729578.0f;
    }
    HandleSteppedValue(a, b, value);
    HandleSteppedSlope(a, b, slope);
    result.value = value;
    result.inSlope = result.outSlope = slope;
    return result;
}

// Builds the keys in a local container and swaps it in at the end, so a refusal leaves destination
// alone and source may even be the same curve. With keys at 0, 1, 2 and 3 and a range of 0.4 to
// 2.6, both ends are interpolated, keys 1 and 2 are copied between them, and the result has times
// 0, 0.6, 1.6 and 2.2.
template<class T>
bool CopyCurveRange(const AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& destination, float start, float end)
{
    const int n = source.GetKeyCount();
    if (n < 2)
        return false;
    const float first = source.GetKey(0).time, last = source.GetKey(n - 1).time;
    // A range wholly outside the keys collapses to a point and is refused: for keys from 0 to 2,
    // asking for 3 to 4 makes both ends 2.
    const float lo = std::clamp(start, first, last), hi = std::clamp(end, first, last);
    if (!(hi - lo >= curveutility::kRangeEpsilon)) // also refuses a reversed range and NaN
        return false;
    int e = FindClosestKeyIndex(source, lo);
    int f = FindClosestKeyIndex(source, hi);

    typename AnimationCurveTpl<T>::KeyframeContainer keys;
    keys.reserve((size_t)n + 2);
    // After this choice e is the first source key to copy behind the start key. Snapping reuses
    // the real key with its own time and both slopes.
    if (std::fabs(source.GetKey(e).time - lo) < curveutility::kRangeEpsilon)
        keys.push_back(source.GetKey(e++));
    else if (lo > source.GetKey(e).time)
    {
        keys.push_back(InterpolateKeyframe(source.GetKey(e), source.GetKey(e + 1), lo));
        ++e;
    }
    else
        keys.push_back(InterpolateKeyframe(source.GetKey(e - 1), source.GetKey(e), lo));

    KeyframeTpl<T> lastKey;
    if (std::fabs(source.GetKey(f).time - hi) < curveutility::kRangeEpsilon)
        lastKey = source.GetKey(f);
    else if (hi > source.GetKey(f).time)
    {
        // Moving f on makes the loop below include the key just before hi; in the other two cases
        // key f itself must stay out of it.
        lastKey = InterpolateKeyframe(source.GetKey(f), source.GetKey(f + 1), hi);
        ++f;
    }
    else
        lastKey = InterpolateKeyframe(source.GetKey(f - 1), source.GetKey(f), hi);

    for (int i = e; i < f; ++i)
        keys.push_back(source.GetKey(i));
    keys.push_back(lastKey);
    // The shift is by start, not by the clamped lo, so a gap before the first key survives: keys
    // from 1 to 3 copied over 0 to 2 begin at 1.
    for (auto& key : keys)
        key.time -= start;
    destination.m_Curve.swap(keys);
    destination.InvalidateCache();
    return true;
}

template<class T>
void AddLoopKey(AnimationCurveTpl<T>& curve, float time)
{
    if (curve.GetKeyCount() < 2)
        return;
    KeyframeTpl<T> key;
    key.time = time;
    key.value = curve.GetKey(0).value;
    key.inSlope = key.outSlope = curve.GetKey(0).outSlope;
    // time should lie after the last key, since the second smoothing call below takes the last key
    // to be this one and replaces its provisional slopes.
    curve.AddKey(key);
    SmoothLoopTangents(curve, 0, 0.0f);
    SmoothLoopTangents(curve, curve.GetKeyCount() - 1, 0.0f);
}

template<class T>
void SmoothLoopTangents(AnimationCurveTpl<T>& curve, int index, float bias)
{
    typedef curveutility::Components<T> C;
    const int n = curve.GetKeyCount();
    if (n < 2 || index < 0 || index >= n)
        return;
    auto& keys = curve.m_Curve;
    // The last key repeats the first, so the wrapped neighbour is the one beyond that repeat. With
    // two keys it is the key itself, and GuardedSlope makes that side 0.
    const int prev = index == 0 ? n - 2 : index - 1;
    const int next = index == n - 1 ? 1 : index + 1;
    const float dtPrev = keys[index].time - keys[prev].time;
    const float dtNext = keys[next].time - keys[index].time;
    for (int c = 0; c < C::kCount; ++c)
    {
        const float y = C::At(keys[index].value, c);
        const float dPrev = curveutility::GuardedSlope(y - C::At(keys[prev].value, c), dtPrev);
        const float dNext = curveutility::GuardedSlope(C::At(keys[next].value, c) - y, dtNext);
        const float slope = (1.0f - bias) * 0.5f * dNext + (1.0f + bias) * 0.5f * dPrev;
        C::At(keys[index].inSlope, c) = slope;
        C::At(keys[index].outSlope, c) = slope;
    }
    curve.InvalidateCache();
}

void EnsureQuaternionContinuity(AnimationCurveQuat& curve)
{
    const int n = curve.GetKeyCount();
    if (n < 2)
        return;
    Quaternionf previous = curve.GetKey(n - 1).value;
    for (auto& key : curve.m_Curve)
    {
        // q and -q are the same rotation, but blending components across opposite signs takes the
        // long way round. Comparing with the already corrected predecessor carries a flip on
        // through the curve.
        if (Dot(previous, key.value) < 0.0f)
            key.value = -key.value;
        previous = key.value;
    }
    // Has to wait until the sign loop is done, because a flip outdates the slopes of the key and
    // its neighbours.
    for (int i = 0; i < n; ++i)
        SmoothTangents(curve, i, 0.0f);
    curve.InvalidateCache();
}

void EnsureQuaternionContinuityLastKey(AnimationCurveQuat& curve)
{
    const int n = curve.GetKeyCount();
    if (n < 2)
        return;
    // After AddLoopKey this value is a copy of key 0 and may have the opposite sign to its
    // neighbour; flipping it alone leaves the earlier keys as they are.
    auto& last = curve.m_Curve[(size_t)n - 1];
    if (Dot(curve.GetKey(n - 2).value, last.value) < 0.0f)
        last.value = -last.value;
    SmoothLoopTangents(curve, n - 1, 0.0f);
}

void MergeComponentCurve(const AnimationCurve& source, int component, AnimationCurveVec3& destination)
{
    curveutility::MergeComponentCurveTpl(source, component, destination);
}

void MergeComponentCurve(const AnimationCurve& source, int component, AnimationCurveQuat& destination)
{
    curveutility::MergeComponentCurveTpl(source, component, destination);
}

void CopyClipCurvesInRange(const AnimationClip& source, AnimationClip& destination, float a, float b, float sampleRate,
                           bool addLoopFrame)
{
    const float lo = std::min(a, b), hi = std::max(a, b);
    // Without a usable rate there is no frame to add.
    const bool loop = addLoopFrame && sampleRate > 0.0f && std::isfinite(sampleRate);
    // Given in the copies' own time, where lo has become 0: a range from 1 to 3 at rate 30 puts
    // the loop key at 2 + 1/30, about 2.033.
    const float loopTime = loop ? hi - lo + 1.0f / sampleRate : 0.0f;

    for (const QuaternionCurve& from : source.GetRotationCurves())
    {
        QuaternionCurve copy;
        if (!curveutility::CopyRecordInRange(from, copy, from.curve, copy.curve, lo, hi))
            continue;
        if (loop)
        {
            AddLoopKey(copy.curve, loopTime);
            EnsureQuaternionContinuityLastKey(copy.curve);
        }
        destination.GetRotationCurves().push_back(std::move(copy));
    }
    auto copyVectors = [&](const AnimationClip::Vector3Curves& list, AnimationClip::Vector3Curves& into) {
        for (const Vector3Curve& from : list)
        {
            Vector3Curve copy;
            if (!curveutility::CopyRecordInRange(from, copy, from.curve, copy.curve, lo, hi))
                continue;
            if (loop)
                AddLoopKey(copy.curve, loopTime);
            into.push_back(std::move(copy));
        }
    };
    copyVectors(source.GetPositionCurves(), destination.GetPositionCurves());
    copyVectors(source.GetScaleCurves(), destination.GetScaleCurves());
    for (const FloatCurve& from : source.GetFloatCurves())
    {
        FloatCurve copy;
        if (!curveutility::CopyRecordInRange(from, copy, from.curve, copy.curve, lo, hi))
            continue;
        // CopyRecordInRange carries only the path, so the fields peculiar to float curves are
        // copied here.
        copy.attribute = from.attribute;
        copy.classID = from.classID;
        copy.script = from.script;
        if (loop)
            AddLoopKey(copy.curve, loopTime);
        destination.GetFloatCurves().push_back(std::move(copy));
    }
    // The destination's range must be computed anew.
    destination.ClipWasModified();
}

// The header declares these instantiations extern and the template bodies are here, so another
// value type needs a Components specialization, a line below and matching extern lines in the
// header.
#define CURVEUTILITY_INSTANTIATE(T)                                                                        \
    template int FindClosestKeyIndex(const AnimationCurveTpl<T>&, float);                                  \
    template KeyframeTpl<T> InterpolateKeyframe(const KeyframeTpl<T>&, const KeyframeTpl<T>&, float);     \
    template bool CopyCurveRange(const AnimationCurveTpl<T>&, AnimationCurveTpl<T>&, float, float);        \
    template void AddLoopKey(AnimationCurveTpl<T>&, float);                                                \
    template void SmoothLoopTangents(AnimationCurveTpl<T>&, int, float);
CURVEUTILITY_INSTANTIATE(float)
CURVEUTILITY_INSTANTIATE(Vector3f)
CURVEUTILITY_INSTANTIATE(Quaternionf)
#undef CURVEUTILITY_INSTANTIATE
