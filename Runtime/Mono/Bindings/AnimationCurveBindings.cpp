// "VelmoEngine.AnimationCurve::..." bindings: the native curve a managed
// curve owns in its first field.
#include <algorithm>
#include "Platform/Managed/Array.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Animation/AnimationCurveCalls.h"

namespace
{
void DeleteCurve(void* curve)
{
    VELMO_DELETE(static_cast<AnimationCurve*>(curve), kMemAnimation);
}

// A new curve (no keys, both modes clamp) in the handle, then the keys of a
// non-null Keyframe array sorted by time. A previous curve is freed.
void AnimationCurve_Init(managed::Object* self, managed::Object* keys)
{
    AnimationCurve* curve = VELMO_NEW(AnimationCurve, kMemAnimation)();
    SetNativeHandleRecord<VelmoEngine::AnimationCurve>(self, curve, &DeleteCurve);
    const managed::ArrayBase* array = dynamic_cast<const managed::ArrayBase*>(keys);
    if (array == nullptr || array->HoldsReferences() || array->GetElementSize() != sizeof(Keyframe))
        return;
    const Keyframe* first = static_cast<const Keyframe*>(array->GetData());
    curve->m_Curve.assign(first, first + array->GetLength());
    std::sort(curve->m_Curve.begin(), curve->m_Curve.end(),
              [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    curve->InvalidateCache();
}

void AnimationCurve_Cleanup(managed::Object* self)
{
    ReleaseNativeHandleRecord<VelmoEngine::AnimationCurve>(self, &DeleteCurve);
}
} // namespace

void RegisterAnimationCurveBindings()
{
    VELMO_BIND(AnimationCurve, Init, &AnimationCurve_Init);
    VELMO_BIND(AnimationCurve, Cleanup, &AnimationCurve_Cleanup);
}
