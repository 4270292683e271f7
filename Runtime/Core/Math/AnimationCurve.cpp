/*
 * Evaluates keyed curves by turning the segment around a time into a cubic polynomial and keeping
 * it for the next call. A lookup tries the cached time range first; on a miss FindIndex picks the
 * two keys, CalculateCacheData builds the coefficients and EvaluateCache computes the value.
 * Evaluate applies the wrap modes and fills m_Cache, while EvaluateClamp holds the end values and
 * fills m_ClampCache, so neither evicts the other's segment. Both write their cache from a const
 * method. The searches depend on keys sorted by time, and the methods that change keys or modes
 * here call InvalidateCache.
 */
#include "Runtime/Core/Math/AnimationCurve.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Serves as the stepped-slope marker, as the start time of an empty cache and as the open end of
// the clamp range after the last key.
const float kInfinity = std::numeric_limits<float>::infinity();

// Per-component access shared by the three value types.
template<class T> struct CurveValue;

template<> struct CurveValue<float>
{
    static constexpr int kCount = 1;
    static constexpr bool kStepWhole = false;
    static float& At(float& v, int) { return v; }
    static float At(const float& v, int) { return v; }
    static float Zero() { return 0.0f; }
};

template<> struct CurveValue<Vector3f>
{
    static constexpr int kCount = 3;
    // Components step independently: x may hold its left value while y and z still interpolate.
    static constexpr bool kStepWhole = false;
    static float& At(Vector3f& v, int i) { return v[i]; }
    static float At(const Vector3f& v, int i) { return v[i]; }
    static Vector3f Zero() { return Vector3f(0.0f, 0.0f, 0.0f); }
};

// A rotation is never partly stepped.
template<> struct CurveValue<Quaternionf>
{
    static constexpr int kCount = 4;
    static constexpr bool kStepWhole = true;
    static float& At(Quaternionf& v, int i) { return v[i]; }
    static float At(const Quaternionf& v, int i) { return v[i]; }
    static Quaternionf Zero() { return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f); }
};

// Only the two slopes facing into the segment count. The left key's inSlope and the right key's
// outSlope belong to the neighbouring segments.
template<class T>
bool IsStepped(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, int component)
{
    typedef CurveValue<T> V;
    return V::At(lhs.outSlope, component) == kInfinity || V::At(rhs.inSlope, component) == kInfinity;
}

template<class T>
bool IsAnyStepped(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    for (int c = 0; c < CurveValue<T>::kCount; ++c)
        if (IsStepped(lhs, rhs, c))
            return true;
    return false;
}

template<class T>
T EvaluateCache(const AnimationCurveCache<T>& cache, float t)
{
    typedef CurveValue<T> V;
    // The polynomial runs in time since cache.time, not in absolute time, so a segment can be
    // moved to another repetition by shifting cache.time alone.
    float u = t - cache.time;
    T result;
    for (int c = 0; c < V::kCount; ++c)
        V::At(result, c) = V::At(cache.coeff[3], c) +
            u * (V::At(cache.coeff[2], c) + u * (V::At(cache.coeff[1], c) + u * V::At(cache.coeff[0], c)));
    return result;
}

// Leaves cache.index as it was, so the next search still starts near the last segment used.
template<class T>
void SetConstantCache(AnimationCurveCache<T>& cache, float time, float timeEnd, const T& value)
{
    cache.time = time;
    cache.timeEnd = timeEnd;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = CurveValue<T>::Zero();
    cache.coeff[3] = value;
}

template<class T>
void InitCache(AnimationCurveCache<T>& cache)
{
    cache.index = 0;
    // With both ends infinite no time can hit: a finite t fails time <= t, and +infinity fails t <
    // timeEnd.
    cache.time = kInfinity;
    cache.timeEnd = kInfinity;
    for (T& c : cache.coeff)
        c = CurveValue<T>::Zero();
}

// Stored and script numbering of the wrap modes differ.
SInt32 WrapModeFromScript(int scriptWrapMode)
{
    if (scriptWrapMode == 2)
        return kCurveWrapRepeat;
    if (scriptWrapMode == 4)
        return kCurveWrapPingPong;
    return kCurveWrapClamp;
}

// Not an exact inverse of WrapModeFromScript: setting 1 stores clamp, which reads back as 8.
int WrapModeToScript(SInt32 mode)
{
    if (mode == kCurveWrapRepeat)
        return 2;
    if (mode == kCurveWrapPingPong)
        return 4;
    return 8;
}

// First key whose time is not less than t.
template<class Keys>
int LowerBound(const Keys& keys, float t)
{
    int first = 0, count = static_cast<int>(keys.size());
    while (count > 0)
    {
        // For times 0, 1, 2, 3 and t = 2, middle 2 is not less, so count becomes 2; middle 1 is
        // less, so first becomes 2 and the search ends there.
        int step = count / 2, middle = first + step;
        if (keys[middle].time < t)
        {
            first = middle + 1;
            count -= step + 1;
        }
        else
            count = step;
    }
    return first;
}

// First key whose time is greater than t (past the end for a NaN time).
template<class Keys>
int UpperBound(const Keys& keys, float t)
{
    int first = 0, count = static_cast<int>(keys.size());
    while (count > 0)
    {
        int step = count / 2, middle = first + step;
        // The negated test sends a NaN comparison to the right half, which is what makes a NaN t
        // end past the last key. For times 0, 1, 2, 3 and t = 2 the result is 3, so the key before
        // it is the one at 2.
        if (!(keys[middle].time > t))
        {
            first = middle + 1;
            count -= step + 1;
        }
        else
            count = step;
    }
    return first;
}
} // namespace

template<class T>
KeyframeTpl<T>::KeyframeTpl()
    : time(0.0f), value(CurveValue<T>::Zero()), inSlope(CurveValue<T>::Zero()), outSlope(CurveValue<T>::Zero())
{
}

template<class T>
KeyframeTpl<T>::KeyframeTpl(float inTime, const T& inValue)
    : time(inTime), value(inValue), inSlope(CurveValue<T>::Zero()), outSlope(CurveValue<T>::Zero())
{
}

template<class T>
AnimationCurveTpl<T>::AnimationCurveTpl()
    : m_Curve(kMemDynamicArray), m_PreInfinity(kCurveWrapClamp), m_PostInfinity(kCurveWrapClamp)
{
    InitCache(m_Cache);
    InitCache(m_ClampCache);
}

template<class T>
void AnimationCurveTpl<T>::InvalidateCache()
{
    // Moving the start to +infinity is enough to make the next range test fail. The index returns
    // to 0 because the old one may name a key that has moved or gone.
    m_Cache.index = 0;
    m_Cache.time = kInfinity;
    m_ClampCache.index = 0;
    m_ClampCache.time = kInfinity;
}

// Looks at a few keys around the cached index before falling back to a binary search. Needs at
// least one key, which the callers here check first. A time exactly on a key gets the segment that
// starts there.
template<class T>
void AnimationCurveTpl<T>::FindIndex(const Cache& cache, float t, int& lhs, int& rhs) const
{
    const int n = static_cast<int>(m_Curve.size());
    int i = cache.index;
    // A hint outside the keys (stale after a direct edit) is no hint.
    if (i >= 0 && i < n)
    {
        if (m_Curve[i].time < t)
        {
            for (int k = 0; k < 3; ++k)
            {
                // The first key later than t closes the segment, since the keys before it were
                // already found not later. With times 0 to 4, hint 1 and t = 3.5, keys 2 and 3
                // fail and key 4 gives lhs 3, rhs 4.
                int c = i + k + 1;
                if (c < n && m_Curve[c].time > t)
                {
                    lhs = i + k;
                    rhs = std::min(c, n - 1);
                    return;
                }
            }
        }
        else
        {
            // Starts with the hint itself, since its time may equal t, then tries the two keys
            // before it.
            for (int k = 0; k < 3; ++k, --i)
            {
                if (i >= 0 && m_Curve[i].time <= t)
                {
                    lhs = i;
                    rhs = std::min(i + 1, n - 1);
                    return;
                }
            }
        }
    }

    int u = UpperBound(m_Curve, t);
    lhs = u - 1;
    // At or after the last key u equals the key count, so both indices name the last key.
    rhs = std::min(u, n - 1);
    // Before the first key (rounding in the repeat mode): use the first segment
    // rather than a key that does not exist.
    if (lhs < 0)
    {
        lhs = 0;
        rhs = std::min(1, n - 1);
    }
}

template<class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    typedef CurveValue<T> V;
    const Keyframe& l = m_Curve[lhs];
    const Keyframe& r = m_Curve[rhs];
    cache.index = lhs;
    // The offset moves the range but not the coefficients: t minus the shifted start equals the
    // wrapped time minus l.time.
    cache.time = l.time + timeOffset;
    cache.timeEnd = r.time + timeOffset;

    // A zero-length segment must not divide by zero.
    float dx = std::max(0.0001f, r.time - l.time);
    for (int c = 0; c < V::kCount; ++c)
    {
        float dy = V::At(r.value, c) - V::At(l.value, c);
        // Slopes are per unit of time; multiplying by the length gives the Hermite tangents. Keys
        // (0, 0) and (2, 10) with zero slopes have dx 2 and dy 10, so the coefficients are -2.5,
        // 7.5, 0, 0, and one time unit in the value is -2.5 + 7.5 = 5.
        float m1 = V::At(l.outSlope, c) * dx;
        float m2 = V::At(r.inSlope, c) * dx;
        float k = 1.0f / (dx * dx);
        V::At(cache.coeff[0], c) = k * (m1 + m2 - dy - dy) / dx;
        V::At(cache.coeff[1], c) = k * (3.0f * dy - 2.0f * m1 - m2);
        V::At(cache.coeff[2], c) = V::At(l.outSlope, c);
        V::At(cache.coeff[3], c) = V::At(l.value, c);
    }

    // Runs after the loop above because an infinite slope leaves infinite or NaN coefficients
    // there, which must be replaced by the constant. The range still ends at the right key, where
    // the value jumps.
    bool stepWhole = V::kStepWhole && IsAnyStepped(l, r);
    for (int c = 0; c < V::kCount; ++c)
    {
        if (stepWhole || IsStepped(l, r, c))
        {
            V::At(cache.coeff[0], c) = 0.0f;
            V::At(cache.coeff[1], c) = 0.0f;
            V::At(cache.coeff[2], c) = 0.0f;
            V::At(cache.coeff[3], c) = V::At(l.value, c);
        }
    }
}

template<>
float AnimationCurveTpl<float>::Evaluate(float t) const
{
    // A NaN time never hits.
    if (m_Cache.time <= t && t < m_Cache.timeEnd)
        return EvaluateCache(m_Cache, t);

    const int n = static_cast<int>(m_Curve.size());
    if (n < 2)
        return n == 1 ? m_Curve[0].value : 0.0f;

    float first = m_Curve[0].time, last = m_Curve[n - 1].time;
    SInt32 mode;
    // The last key's own time already takes the post mode, so a repeating curve gives the first
    // key's value there.
    if (t >= last)
        mode = m_PostInfinity;
    else if (t < first)
        mode = m_PreInfinity;
    else
    {
        int lhs, rhs;
        FindIndex(m_Cache, t, lhs, rhs);
        CalculateCacheData(m_Cache, lhs, rhs, 0.0f);
        return EvaluateCache(m_Cache, t);
    }

    // Every second repetition runs backwards, and the cache can only shift a segment in time, not
    // mirror it.
    if (mode == kCurveWrapPingPong)
        return EvaluateWithoutCache(t);
    if (mode == kCurveWrapRepeat)
    {
        // The cache is shifted to the repetition holding t, so further times in
        // it hit the cache.
        float range = last - first;
        // With keys from 1 to 3 and t = 8, floor(7 / 2) = 3 repetitions are taken off and w is 2.
        // The offset of 6 then places a segment from 1 to 3 at 7 to 9.
        float w = first + (t - first) - range * std::floor((t - first) / range);
        int lhs, rhs;
        FindIndex(m_Cache, w, lhs, rhs);
        CalculateCacheData(m_Cache, lhs, rhs, t - w);
    }
    else
    {
        // Clamp, also for unknown stored modes. The value is returned directly:
        // the constant polynomial would give NaN for an infinite time.
        const float& value = t < first ? m_Curve[0].value : m_Curve[n - 1].value;
        // The cached range reaches 1000 time units before t, so t = -5 with a first key at 0
        // covers -1005 to 0. An earlier time misses and builds a new range.
        if (t < first)
            SetConstantCache(m_Cache, t - 1000.0f, first, value);
        else
            SetConstantCache(m_Cache, last, kInfinity, value);
        return value;
    }
    return EvaluateCache(m_Cache, t);
}

template<>
float AnimationCurveTpl<float>::WrapTime(float t) const
{
    const int n = static_cast<int>(m_Curve.size());
    if (n == 0)
        return t;
    float first = m_Curve[0].time, last = m_Curve[n - 1].time;
    SInt32 mode;
    if (t < first)
        mode = m_PreInfinity;
    else if (t > last)
        mode = m_PostInfinity;
    else
        return t;

    float range = last - first;
    float d = t - first;
    // floor rather than truncation keeps times before the first key in range: with keys from 0 to
    // 2, t = -1 gives -1 + 2 = 1.
    if (mode == kCurveWrapRepeat)
        return first + d - range * std::floor(d / range);
    // One full cycle is twice the range, and the distance from its middle folds it back. With keys
    // from 0 to 2, t = 3 gives 2 - |3 - 0 - 2| = 1 on the way back, and t = 5 gives 2 - |5 - 4 -
    // 2| = 1 going forward.
    if (mode == kCurveWrapPingPong)
        return first + range - std::fabs(d - 2.0f * range * std::floor(d / (2.0f * range)) - range);
    return t < first ? first : last;
}

template<>
float AnimationCurveTpl<float>::EvaluateWithoutCache(float t) const
{
    if (m_Curve.empty())
        return 0.0f;
    float wrapped = WrapTime(t);
    int lhs, rhs;
    // m_Cache is only read here, for its index as a search hint.
    FindIndex(m_Cache, wrapped, lhs, rhs);
    const Keyframe& l = m_Curve[lhs];
    const Keyframe& r = m_Curve[rhs];
    // Must come before the blend, which would otherwise multiply an infinite slope into the
    // result.
    if (IsStepped(l, r, 0))
        return l.value;

    float dx = r.time - l.time;
    float s = 0.0f, m1 = 0.0f, m2 = 0.0f;
    // When both indices name the same key, s and the tangents stay 0, h0 is 1 and the result is
    // that key's value. This also covers a single key, whose zero range can make the wrapped time
    // NaN.
    if (dx != 0.0f)
    {
        s = (wrapped - l.time) / dx;
        m1 = dx * l.outSlope;
        m2 = dx * r.inSlope;
    }
    float s2 = s * s, s3 = s2 * s;
    // Hermite weights for the two values and two tangents; at s = 0.5 they are 0.5, 0.125, -0.125
    // and 0.5.
    float h0 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h1 = s3 - 2.0f * s2 + s;
    float h2 = s3 - s2;
    float h3 = 3.0f * s2 - 2.0f * s3;
    return h0 * l.value + h1 * m1 + h2 * m2 + h3 * r.value;
}

template<class T>
T AnimationCurveTpl<T>::EvaluateClamp(float t) const
{
    if (m_ClampCache.time <= t && t < m_ClampCache.timeEnd)
        return EvaluateCache(m_ClampCache, t);

    const int n = static_cast<int>(m_Curve.size());
    if (n == 0)
        return CurveValue<T>::Zero();
    float first = m_Curve[0].time, last = m_Curve[n - 1].time;
    if (t > last)
    {
        SetConstantCache(m_ClampCache, last, kInfinity, m_Curve[n - 1].value);
        return m_Curve[n - 1].value;
    }
    if (t < first)
    {
        SetConstantCache(m_ClampCache, t - 1000.0f, first, m_Curve[0].value);
        return m_Curve[0].value;
    }
    int lhs, rhs;
    FindIndex(m_ClampCache, t, lhs, rhs);
    // At exactly the last key's time both indices are the last key: the offset into the segment is
    // 0, so its value comes out, and the empty range it leaves never hits.
    CalculateCacheData(m_ClampCache, lhs, rhs, 0.0f);
    return EvaluateCache(m_ClampCache, t);
}

template<class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    if (m_Curve.empty())
        return std::make_pair(kInfinity, -kInfinity);
    return std::make_pair(m_Curve[0].time, m_Curve[m_Curve.size() - 1].time);
}

template<class T>
int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    InvalidateCache();
    int at = LowerBound(m_Curve, key.time);
    const int n = static_cast<int>(m_Curve.size());
    // Equal times, or a NaN time that orders with nothing.
    if (at < n && !(key.time < m_Curve[at].time))
        return -1;
    // An empty curve has no key for the test above to compare with, so NaN needs its own check.
    if (n == 0 && key.time != key.time)
        return -1;
    // Exactly one more slot: curves are built once and rarely grow.
    if (m_Curve.size() == m_Curve.capacity() || !m_Curve.owns_data())
        m_Curve.reserve(m_Curve.size() + 1);
    // Inserting at the lower bound keeps the time order that the searches depend on.
    m_Curve.insert(m_Curve.begin() + at, key);
    return at;
}

template<class T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
{
    InvalidateCache();
    if (first < 0 || last > GetKeyCount() || first >= last)
        return;
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
}

template<class T>
int AnimationCurveTpl<T>::FindSegment(float t) const
{
    const int n = static_cast<int>(m_Curve.size());
    float first = n > 0 ? m_Curve[0].time : kInfinity;
    float last = n > 0 ? m_Curve[n - 1].time : -kInfinity;
    if (t <= first || t >= last || n < 2)
        return -1;
    // A time on an inner key belongs to the segment that ends there, unlike in FindIndex: for
    // times 0, 1, 2 and t = 1 the answer is 0.
    return std::clamp(LowerBound(m_Curve, t) - 1, 0, n - 2);
}

template<class T>
int AnimationCurveTpl<T>::FindSegmentWithHint(int hint, float t) const
{
    const int n = static_cast<int>(m_Curve.size());
    if (n < 2)
        return -1;
    if (hint >= 0 && hint < n)
    {
        // Requiring three keys after the hint keeps hint + j + 1 in range for the whole loop;
        // nearer the end the binary search takes over.
        if (t > m_Curve[hint].time && hint + 3 < n)
        {
            for (int j = 0; j < 3; ++j)
                if (t < m_Curve[hint + j + 1].time)
                    return hint + j;
        }
        else if (t <= m_Curve[hint].time && hint - 3 >= 0)
        {
            // With hint 5 and t between keys 3 and 4, key 4 fails and key 3 is returned.
            for (int j = 0; j < 3; ++j)
                if (t > m_Curve[hint - j - 1].time)
                    return hint - j - 1;
        }
    }
    // The clamp turns outside times into end segments: with four keys, a time before the first
    // gives 0 and one after the last gives 2.
    return std::clamp(LowerBound(m_Curve, t) - 1, 0, n - 2);
}

template<>
void AnimationCurveTpl<float>::ScaleTime(float s)
{
    m_Curve.reserve(m_Curve.size()); // keys left in a resource image are copied out first
    for (Keyframe& key : m_Curve)
    {
        key.time *= s;
        // The same change in value now takes s times as long, so at s = 2 a slope of 3 becomes
        // 1.5. s must be above zero: a negative factor would reverse the key order.
        key.inSlope /= s;
        key.outSlope /= s;
    }
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::SetPreInfinity(int scriptWrapMode)
{
    m_PreInfinity = WrapModeFromScript(scriptWrapMode);
    // A cached range outside the keys was built under the old mode and would keep answering with
    // it.
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::SetPostInfinity(int scriptWrapMode)
{
    m_PostInfinity = WrapModeFromScript(scriptWrapMode);
    InvalidateCache();
}

template<class T>
int AnimationCurveTpl<T>::GetPreInfinity() const
{
    return WrapModeToScript(m_PreInfinity);
}

template<class T>
int AnimationCurveTpl<T>::GetPostInfinity() const
{
    return WrapModeToScript(m_PostInfinity);
}

template<class T>
static void HandleSteppedValueTpl(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& value)
{
    typedef CurveValue<T> V;
    if (V::kStepWhole)
    {
        // Taking some components from another rotation would give a quaternion that is neither of
        // the two, so one stepped component replaces all four.
        if (IsAnyStepped(lhs, rhs))
            value = lhs.value;
        return;
    }
    for (int c = 0; c < V::kCount; ++c)
        if (IsStepped(lhs, rhs, c))
            V::At(value, c) = V::At(lhs.value, c);
}

template<class T>
static void HandleSteppedSlopeTpl(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& slope)
{
    for (int c = 0; c < CurveValue<T>::kCount; ++c)
        if (IsStepped(lhs, rhs, c))
            CurveValue<T>::At(slope, c) = kInfinity;
}

// These overloads give other source files something to link against, while the templates behind
// them stay private to this one.
void HandleSteppedValue(const KeyframeTpl<float>& l, const KeyframeTpl<float>& r, float& v) { HandleSteppedValueTpl(l, r, v); }
void HandleSteppedValue(const KeyframeTpl<Vector3f>& l, const KeyframeTpl<Vector3f>& r, Vector3f& v) { HandleSteppedValueTpl(l, r, v); }
void HandleSteppedValue(const KeyframeTpl<Quaternionf>& l, const KeyframeTpl<Quaternionf>& r, Quaternionf& v) { HandleSteppedValueTpl(l, r, v); }
void HandleSteppedSlope(const KeyframeTpl<float>& l, const KeyframeTpl<float>& r, float& s) { HandleSteppedSlopeTpl(l, r, s); }
void HandleSteppedSlope(const KeyframeTpl<Vector3f>& l, const KeyframeTpl<Vector3f>& r, Vector3f& s) { HandleSteppedSlopeTpl(l, r, s); }
void HandleSteppedSlope(const KeyframeTpl<Quaternionf>& l, const KeyframeTpl<Quaternionf>& r, Quaternionf& s) { HandleSteppedSlopeTpl(l, r, s); }

// The header declares these instantiations extern, so their code has to be emitted here. Members
// with only a float definition, such as Evaluate, are not generated for the other two types.
template struct KeyframeTpl<float>;
template struct KeyframeTpl<Vector3f>;
template struct KeyframeTpl<Quaternionf>;
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
