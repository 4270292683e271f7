#pragma once
// Animation curves: keys joined by cubic Hermite segments, for float, Vector3f
// and Quaternionf values. Evaluation caches the polynomial of the last segment
// used, so a curve evaluated at slowly moving times is cheap; it also means a
// curve must not be evaluated from two threads at once.
#include <utility>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Core/Transfer/TransferHelpers.h"

// A slope component of +infinity makes the segment it touches stepped
// (constant at the left key's value).
template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl(); // all zero
    KeyframeTpl(float inTime, const T& inValue); // slopes zero

    static const char* GetTypeString() { return "Keyframe"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};
typedef KeyframeTpl<float> Keyframe;
static_assert(sizeof(Keyframe) == 16, "a float key is time, value, in-slope, out-slope");
// Float keys move as one block; read from a resource image they stay there
// (the curve owns no key storage until a change copies them out).
VELMO_TRANSFER_AS_BLOCK(Keyframe);
template<> struct TransferRefersToResourceImage<Keyframe> : std::true_type {};

// Wrap modes as the curve stores them.
enum CurveWrapMode : SInt32
{
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2,
};

// One cached segment polynomial, valid for times in [time, timeEnd).
template<class T>
struct AnimationCurveCache
{
    SInt32 index; // left key of the segment; the next search starts here
    float time;
    float timeEnd;
    T coeff[4]; // cubic, quadratic, linear, constant
};

template<class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Keyframe;
    typedef AnimationCurveCache<T> Cache;
    typedef dynamic_array<Keyframe> KeyframeContainer;

    // No keys, both modes clamp, both caches empty.
    AnimationCurveTpl();

    // "m_Curve" (the keys), "m_PreInfinity", "m_PostInfinity" (the stored
    // modes), version 2; the caches are not serialized and a read empties
    // them.
    static const char* GetTypeString() { return "AnimationCurve"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Curve, "m_Curve", kFieldFlagHidden);
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", kFieldFlagHidden);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", kFieldFlagHidden);
        if constexpr (TransferFunction::IsReading())
            InvalidateCache();
    }

    // Evaluate, EvaluateWithoutCache, WrapTime and ScaleTime exist for the
    // float curve only.
    // Value with the pre and post wrap modes; 0 without keys. Writes the cache.
    float Evaluate(float t) const;
    // The same without writing any cache. Needs at least one key (0 otherwise).
    float EvaluateWithoutCache(float t) const;
    // t brought into the key range by the wrap modes. Needs at least one key
    // (t is returned unchanged otherwise).
    float WrapTime(float t) const;
    // Value clamped to the end keys outside the key range. Writes the clamp
    // cache. Needs at least one key (zero otherwise).
    T EvaluateClamp(float t) const;

    // Left and right key of the segment holding t, starting near the cache's index.
    void FindIndex(const Cache& cache, float t, int& lhs, int& rhs) const;
    // Fills cache with the polynomial of the segment lhs..rhs, shifted by timeOffset.
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;
    // Empties both caches; needed after editing m_Curve directly.
    void InvalidateCache();

    // (first key time, last key time); (+infinity, -infinity) without keys.
    std::pair<float, float> GetRange() const;
    // Inserts in time order and returns the index; -1 (nothing inserted) when a
    // key with that time exists or the time is NaN.
    int AddKey(const Keyframe& key);
    // Removes the keys [first, last); an invalid range removes nothing.
    void RemoveKeys(int first, int last);
    // Left key of the segment holding t; -1 at or outside the end keys or with
    // fewer than two keys.
    int FindSegment(float t) const;
    // As FindSegment, trying the three keys after or before hint first; not -1
    // at the ends (clamped to a real segment); -1 only with fewer than two keys.
    int FindSegmentWithHint(int hint, float t) const;
    // Stretches time by s (slopes divided by s).
    void ScaleTime(float s);

    // Wrap modes in script numbering: set 2 is repeat, 4 ping-pong, anything
    // else clamp; get answers 2, 4 or 8.
    void SetPreInfinity(int scriptWrapMode);
    void SetPostInfinity(int scriptWrapMode);
    int GetPreInfinity() const;
    int GetPostInfinity() const;

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const Keyframe& GetKey(int index) const { return m_Curve[index]; }
    const Cache& GetCache() const { return m_Cache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

private:
    mutable Cache m_Cache;
    mutable Cache m_ClampCache;

public:
    KeyframeContainer m_Curve; // sorted by time; call InvalidateCache after direct edits
    SInt32 m_PreInfinity;  // CurveWrapMode
    SInt32 m_PostInfinity; // CurveWrapMode
};

// The key count and the two modes.
template<class T> struct TransferMinimumStreamSize<AnimationCurveTpl<T>> { static constexpr size_t Get() { return 12; } };

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

// Components of value whose segment is stepped become lhs.value (for a
// rotation, any stepped component makes the whole value lhs.value).
void HandleSteppedValue(const KeyframeTpl<float>& lhs, const KeyframeTpl<float>& rhs, float& value);
void HandleSteppedValue(const KeyframeTpl<Vector3f>& lhs, const KeyframeTpl<Vector3f>& rhs, Vector3f& value);
void HandleSteppedValue(const KeyframeTpl<Quaternionf>& lhs, const KeyframeTpl<Quaternionf>& rhs, Quaternionf& value);
// Stepped components of slope become +infinity (per component for all types).
void HandleSteppedSlope(const KeyframeTpl<float>& lhs, const KeyframeTpl<float>& rhs, float& slope);
void HandleSteppedSlope(const KeyframeTpl<Vector3f>& lhs, const KeyframeTpl<Vector3f>& rhs, Vector3f& slope);
void HandleSteppedSlope(const KeyframeTpl<Quaternionf>& lhs, const KeyframeTpl<Quaternionf>& rhs, Quaternionf& slope);

template<> float AnimationCurveTpl<float>::Evaluate(float t) const;
template<> float AnimationCurveTpl<float>::EvaluateWithoutCache(float t) const;
template<> float AnimationCurveTpl<float>::WrapTime(float t) const;
template<> void AnimationCurveTpl<float>::ScaleTime(float s);

extern template struct KeyframeTpl<float>;
extern template struct KeyframeTpl<Vector3f>;
extern template struct KeyframeTpl<Quaternionf>;
extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;
