// "VelmoEngine.AnimationCurve::..." rows of the module: the curve a managed
// curve owns in its first field (made by the bridge's Init). Every row but
// GetKey_Internal's early index test resolves the record first.
#include <algorithm>
#include <cstring>
#include "Platform/Managed/Array.h"
#include "Runtime/Animation/AnimationCurveUtility.h"
#include "Runtime/Animation/Bindings/AnimationBindingsInternal.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Animation/AnimationCurveCalls.h"

namespace animscript
{
namespace
{
using ScriptKey = VelmoEngine::Keyframe;
// Curve_SetKeys reads the managed array's data directly as engine keys, which depends on equal
// size and equal field order. This line guards only the size.
static_assert(sizeof(ScriptKey) == sizeof(Keyframe), "the managed key is the engine's float key");

// Null, another class and a cleared pointer are all refused by the one check. The rows work on the
// managed curve's own record, so their edits are lasting.
AnimationCurve& CurveOf(managed::Object* self)
{
    auto* handle = dynamic_cast<VelmoEngine::AnimationCurve*>(self);
    return GetNativeHandleChecked(handle != nullptr ? static_cast<AnimationCurve*>(handle->m_Ptr) : nullptr);
}

// Copies by field, mapping the managed tangents to the engine's slopes. The pointer must not be
// null; both callers run it through CheckNotNull first.
Keyframe ToEngineKey(const ScriptKey* key)
{
    Keyframe out;
    out.time = key->m_Time;
    out.value = key->m_Value;
    out.inSlope = key->m_InTangent;
    out.outSlope = key->m_OutTangent;
    return out;
}

void CheckKeyIndex(const AnimationCurve& curve, int32_t index, const char* call)
{
    // On a curve with 4 keys, 0 to 3 pass and 4 raises; on an empty curve no index passes.
    if (index < 0 || index >= curve.GetKeyCount())
        RaiseOutOfRangeException("%s", call);
}

float Curve_Evaluate(managed::Object* self, float time)
{
    return CurveOf(self).Evaluate(time);
}

int32_t Curve_AddKey(managed::Object* self, float time, float value)
{
    // Adds by time and value alone and leaves the slopes to the smoothing, while AddKey_Internal
    // keeps the slopes of the key it is given.
    return AddKeyAndSmooth(CurveOf(self), time, value);
}

int32_t Curve_AddKey_Internal(managed::Object* self, const ScriptKey* key)
{
    AnimationCurve& curve = CurveOf(self);
    return curve.AddKey(ToEngineKey(CheckNotNull(key)));
}

int32_t Curve_MoveKey(managed::Object* self, int32_t index, const ScriptKey* key)
{
    AnimationCurve& curve = CurveOf(self);
    CheckKeyIndex(curve, index, "MoveKey");
    // The index is checked before the key pointer. The returned index is the one to use
    // afterwards, as a new time can change the key's place in the order.
    return MoveKey(curve, index, ToEngineKey(CheckNotNull(key)));
}

void Curve_RemoveKey(managed::Object* self, int32_t index)
{
    AnimationCurve& curve = CurveOf(self);
    CheckKeyIndex(curve, index, "RemoveKey");
    // The range is half open: index 2 becomes (2, 3) and removes one key. The addition cannot
    // overflow, since index is below the key count.
    curve.RemoveKeys(index, index + 1);
}

int32_t Curve_get_length(managed::Object* self)
{
    return CurveOf(self).GetKeyCount();
}

// A copy of the keys sorted by time (not stable: equal times may swap, none
// is merged); null or an array of another element gives no keys.
void Curve_SetKeys(managed::Object* self, managed::Object* keys)
{
    AnimationCurve& curve = CurveOf(self);
    // The old keys go before the argument is looked at, which is why unusable input leaves an
    // empty curve and not the former one.
    curve.m_Curve.clear();
    curve.InvalidateCache();
    const auto* array = dynamic_cast<const managed::ArrayBase*>(keys);
    // The raw copy below needs plain values of exactly a key's size, so arrays of references and
    // other element sizes are skipped.
    if (array != nullptr && !array->HoldsReferences() && array->GetElementSize() == sizeof(Keyframe) &&
        array->GetLength() > 0)
    {
        const Keyframe* first = static_cast<const Keyframe*>(array->GetData());
        curve.m_Curve.assign(first, first + array->GetLength());
        // The sort works on the curve's copy and leaves the script's array as it was: times 2, 0,
        // 1 become 0, 1, 2 in the curve only.
        std::sort(curve.m_Curve.begin(), curve.m_Curve.end(),
                  [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    }
    // Repeated because the keys have changed since the first call; nothing cached may outlive
    // them.
    curve.InvalidateCache();
}

void Curve_GetKey_Internal(managed::Object* self, int32_t index, ScriptKey* value)
{
    // A negative index is refused before the record is looked at.
    if (index < 0)
        RaiseOutOfRangeException("GetKey");
    AnimationCurve& curve = CurveOf(self);
    // The upper bound needs the key count, so it can be tested only after the curve is resolved.
    // The output pointer is checked last.
    if (index >= curve.GetKeyCount())
        RaiseOutOfRangeException("GetKey");
    const Keyframe& key = curve.GetKey(index);
    *CheckNotNull(value) = ScriptKey{key.time, key.value, key.inSlope, key.outSlope};
}

managed::Ref<managed::Array<ScriptKey>> Curve_GetKeys(managed::Object* self)
{
    AnimationCurve& curve = CurveOf(self);
    const int count = curve.GetKeyCount();
    managed::Ref<managed::Array<ScriptKey>> keys = managed::Array<ScriptKey>::Create(count);
    // Testing keys in the condition covers an array that could not be made: the loop is skipped
    // and the empty reference returned. A curve without keys asks for an array of length 0.
    for (int i = 0; keys && i < count; ++i)
    {
        const Keyframe& key = curve.GetKey(i);
        (*keys)[i] = ScriptKey{key.time, key.value, key.inSlope, key.outSlope};
    }
    return keys;
}

void Curve_SmoothTangents(managed::Object* self, int32_t index, float weight)
{
    AnimationCurve& curve = CurveOf(self);
    // Checked here so that the engine's SmoothTangents is given only an existing key.
    CheckKeyIndex(curve, index, "SmoothTangents");
    SmoothTangents(curve, index, weight);
}

int32_t Curve_get_preWrapMode(managed::Object* self)
{
    // The managed wrap modes are the curve's infinity settings: pre applies before the first key,
    // post after the last.
    return CurveOf(self).GetPreInfinity();
}

void Curve_set_preWrapMode(managed::Object* self, int32_t value)
{
    CurveOf(self).SetPreInfinity(value);
}

int32_t Curve_get_postWrapMode(managed::Object* self)
{
    return CurveOf(self).GetPostInfinity();
}

void Curve_set_postWrapMode(managed::Object* self, int32_t value)
{
    CurveOf(self).SetPostInfinity(value);
}
} // namespace

// Init and Cleanup have no row here, since the bridge registers them. The INTERNAL_CALL_ names
// belong to the rows that take a key by pointer.
void RegisterAnimationCurveBindings()
{
    VELMO_BIND(AnimationCurve, Evaluate, &Curve_Evaluate);
    VELMO_BIND(AnimationCurve, AddKey, &Curve_AddKey);
    VELMO_BIND(AnimationCurve, INTERNAL_CALL_AddKey_Internal, &Curve_AddKey_Internal);
    VELMO_BIND(AnimationCurve, INTERNAL_CALL_MoveKey, &Curve_MoveKey);
    VELMO_BIND(AnimationCurve, RemoveKey, &Curve_RemoveKey);
    VELMO_BIND(AnimationCurve, get_length, &Curve_get_length);
    VELMO_BIND(AnimationCurve, SetKeys, &Curve_SetKeys);
    VELMO_BIND(AnimationCurve, GetKey_Internal, &Curve_GetKey_Internal);
    VELMO_BIND(AnimationCurve, GetKeys, &Curve_GetKeys);
    VELMO_BIND(AnimationCurve, SmoothTangents, &Curve_SmoothTangents);
    VELMO_BIND(AnimationCurve, get_preWrapMode, &Curve_get_preWrapMode);
    VELMO_BIND(AnimationCurve, set_preWrapMode, &Curve_set_preWrapMode);
    VELMO_BIND(AnimationCurve, get_postWrapMode, &Curve_get_postWrapMode);
    VELMO_BIND(AnimationCurve, set_postWrapMode, &Curve_set_postWrapMode);
}
} // namespace animscript
