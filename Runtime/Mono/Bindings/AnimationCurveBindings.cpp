// "VelmoEngine.AnimationCurve::..." bindings: the native curve a managed
// curve owns in its first field.
#include <algorithm>
#include "Platform/Managed/Array.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Mono/Bindings/Internal/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "ScriptApi/Animation.h"
#include "ScriptApi/AnimationCurveCalls.h"

namespace
{
// A new curve (no keys, both modes clamp) in the handle, then the keys of a
// non-null Keyframe array sorted by time. A previous curve is freed.
void AnimationCurve_Init(managed::Object* self, managed::Object* keys)
{
    VelmoEngine::AnimationCurve* handle = dynamic_cast<VelmoEngine::AnimationCurve*>(self);
    if (handle == nullptr)
        RaiseNullReferenceExceptionWithMessage("GetRef");
    AnimationCurve* curve = VELMO_NEW(AnimationCurve, kMemAnimation)();
    VELMO_DELETE(static_cast<AnimationCurve*>(handle->m_Ptr), kMemAnimation);
    handle->m_Ptr = curve;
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
    VelmoEngine::AnimationCurve* handle = dynamic_cast<VelmoEngine::AnimationCurve*>(self);
    if (handle == nullptr || handle->m_Ptr == nullptr)
        return;
    AnimationCurve* curve = static_cast<AnimationCurve*>(handle->m_Ptr);
    handle->m_Ptr = nullptr; // a second cleanup through this handle does nothing
    VELMO_DELETE(curve, kMemAnimation);
}
} // namespace

void RegisterAnimationCurveBindings()
{
    VELMO_BIND(AnimationCurve, Init, &AnimationCurve_Init);
    VELMO_BIND(AnimationCurve, Cleanup, &AnimationCurve_Cleanup);
}
