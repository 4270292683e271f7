/*
 * Carries out the script-side curve, event and gradient methods by handing the managed object
 * itself to engine calls, which reach the native record through its m_Ptr. Arguments leave their
 * Ref through Get(), enums travel as int32_t, and object results come back through As. Little is
 * computed here beyond the slope in Linear and the name-hash comparisons. Ctor has to run before
 * the other methods, because the C++ constructors only register for finalization and leave m_Ptr
 * null. DeclareAnimation describes the types to the managed image.
 */
#include "ScriptApi/Animation/Animation.h"

#include "ScriptApi/Animation/AnimationCalls.h"
#include "ScriptApi/Animation/AnimationCurveCalls.h"
#include "ScriptApi/Animation/GradientCalls.h"
#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::Array;
using managed::ClassBuilder;
using managed::Ref;
using managed::String;
namespace ec = EngineCall;

void AnimationCurve::Ctor()
{
    ec::AnimationCurve_Init(this, nullptr);
}

void AnimationCurve::Ctor(Ref<Array<Keyframe>> keys)
{
    ec::AnimationCurve_Init(this, keys.Get());
}

float AnimationCurve::Evaluate(float time) { return ec::AnimationCurve_Evaluate(this, time); }
Ref<Array<Keyframe>> AnimationCurve::get_keys() { return ec::AnimationCurve_GetKeys(this); }
void AnimationCurve::set_keys(Ref<Array<Keyframe>> value) { ec::AnimationCurve_SetKeys(this, value.Get()); }
int32_t AnimationCurve::AddKey(float time, float value) { return ec::AnimationCurve_AddKey(this, time, value); }
// key is this method's own copy, so its address is good for the length of the call and the
// caller's key stays untouched.
int32_t AnimationCurve::AddKey(Keyframe key) { return ec::AnimationCurve_INTERNAL_CALL_AddKey_Internal(this, &key); }

// Callers that keep an index must replace it with the returned one, since a changed time can put
// the key elsewhere in the order.
int32_t AnimationCurve::MoveKey(int32_t index, Keyframe key)
{
    return ec::AnimationCurve_INTERNAL_CALL_MoveKey(this, index, &key);
}

void AnimationCurve::RemoveKey(int32_t index) { ec::AnimationCurve_RemoveKey(this, index); }

Keyframe AnimationCurve::get_Item(int32_t index)
{
    // Holds zeros from Keyframe's initialisers until the call writes the key through the pointer.
    Keyframe key;
    ec::AnimationCurve_GetKey_Internal(this, index, &key);
    return key;
}

int32_t AnimationCurve::get_length() { return ec::AnimationCurve_get_length(this); }

void AnimationCurve::SmoothTangents(int32_t index, float weight)
{
    ec::AnimationCurve_SmoothTangents(this, index, weight);
}

// The cast is unchecked, and Once and Clamp share the value 1, so a curve set to Clamp reads back
// equal to Once too.
WrapMode AnimationCurve::get_preWrapMode() { return static_cast<WrapMode>(ec::AnimationCurve_get_preWrapMode(this)); }

void AnimationCurve::set_preWrapMode(WrapMode value)
{
    ec::AnimationCurve_set_preWrapMode(this, static_cast<int32_t>(value));
}

WrapMode AnimationCurve::get_postWrapMode()
{
    return static_cast<WrapMode>(ec::AnimationCurve_get_postWrapMode(this));
}

void AnimationCurve::set_postWrapMode(WrapMode value)
{
    ec::AnimationCurve_set_postWrapMode(this, static_cast<int32_t>(value));
}

namespace {
// Shared by Linear and EaseInOut, which differ only in the slopes they put into the keys.
Ref<AnimationCurve> CurveOfTwoKeys(const Keyframe& first, const Keyframe& second)
{
    Ref<Array<Keyframe>> keys = Array<Keyframe>::Create({first, second});
    // New alone gives a curve whose m_Ptr is null; the Ctor call after it makes the native curve
    // from the keys.
    Ref<AnimationCurve> curve = managed::New<AnimationCurve>();
    curve->Ctor(keys);
    return curve;
}
} // namespace

// The slope goes on the two sides that face each other, the first key's out-tangent and the second
// key's in-tangent; the outer sides get 0. From (0, 1) to (2, 5) it is (5 - 1) / (2 - 0) = 2.
Ref<AnimationCurve> AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    // Both ends are widened before subtracting, so the differences are not rounded to float first
    // and two large values of opposite sign do not overflow.
    const double slope = (static_cast<double>(valueEnd) - static_cast<double>(valueStart)) /
                         (static_cast<double>(timeEnd) - static_cast<double>(timeStart));
    const float tangent = static_cast<float>(slope);
    return CurveOfTwoKeys(Keyframe{timeStart, valueStart, 0.0f, tangent}, Keyframe{timeEnd, valueEnd, tangent, 0.0f});
}

// With all four slopes at 0 nothing is divided, so equal times need no special case here.
Ref<AnimationCurve> AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    return CurveOfTwoKeys(Keyframe{timeStart, valueStart, 0.0f, 0.0f}, Keyframe{timeEnd, valueEnd, 0.0f, 0.0f});
}

void AnimationCurve::Finalize()
{
    detail::FinalizeNativeHandle(this, m_Ptr, ec::AnimationCurve_Cleanup, "AnimationCurve");
}

// ---- AnimationEvent ----

void AnimationEvent::Ctor() { ec::AnimationEvent_ctor(this); }
float AnimationEvent::get_time() { return ec::AnimationEvent_get_time(this); }
void AnimationEvent::set_time(float value) { ec::AnimationEvent_set_time(this, value); }
Ref<String> AnimationEvent::get_functionName() { return ec::AnimationEvent_get_functionName(this); }
void AnimationEvent::set_functionName(Ref<String> value) { ec::AnimationEvent_set_functionName(this, value.Get()); }
Ref<String> AnimationEvent::get_stringParameter() { return ec::AnimationEvent_get_stringParameter(this); }

void AnimationEvent::set_stringParameter(Ref<String> value)
{
    ec::AnimationEvent_set_stringParameter(this, value.Get());
}

// The engine call returns a plain object reference, which As narrows to the declared type.
Ref<VelmoEngine::Object> AnimationEvent::get_objectReferenceParameter()
{
    return As<VelmoEngine::Object>(ec::AnimationEvent_get_objectReferenceParameter(this));
}

void AnimationEvent::set_objectReferenceParameter(Ref<VelmoEngine::Object> value)
{
    ec::AnimationEvent_set_objectReferenceParameter(this, value.Get());
}

float AnimationEvent::get_floatParameter() { return ec::AnimationEvent_get_floatParameter(this); }
void AnimationEvent::set_floatParameter(float value) { ec::AnimationEvent_set_floatParameter(this, value); }
int32_t AnimationEvent::get_intParameter() { return ec::AnimationEvent_get_intParameter(this); }
void AnimationEvent::set_intParameter(int32_t value) { ec::AnimationEvent_set_intParameter(this, value); }
int32_t AnimationEvent::get_messageOptions() { return ec::AnimationEvent_get_messageOptions(this); }
void AnimationEvent::set_messageOptions(int32_t value) { ec::AnimationEvent_set_messageOptions(this, value); }

Ref<AnimationState> AnimationEvent::get_animationState()
{
    return As<AnimationState>(ec::AnimationEvent_get_animationState(this));
}

// Only an event that owns its record frees it; one bound to a clip's event leaves it to the clip.
void AnimationEvent::Finalize()
{
    // A fresh event has 0 here, so one whose Ctor never ran leaves without handing m_Ptr to the
    // freeing call.
    if (m_OwnsData == 0)
        return;
    detail::FinalizeNativeHandle(this, m_Ptr, ec::AnimationEvent_Destroy, "AnimationEvent");
}

// ---- the animator's records ----

bool AnimatorStateInfo::IsName(Ref<String> name) const
{
    // Hashed once and compared with both fields. get_nameHash returns m_Path, so comparing against
    // that getter covers the path alone, while this also accepts the short name.
    const int32_t hash = ec::Animator_StringToHash(name.Get());
    return hash == m_Name || hash == m_Path;
}

bool AnimatorStateInfo::IsTag(Ref<String> tag) const { return ec::Animator_StringToHash(tag.Get()) == m_Tag; }

bool AnimatorTransitionInfo::IsName(Ref<String> name) const
{
    return ec::Animator_StringToHash(name.Get()) == m_Name;
}

// Unlike a state's IsName, the two transition tests each look at one hash: this one at m_UserName,
// IsName at m_Name.
bool AnimatorTransitionInfo::IsUserName(Ref<String> name) const
{
    return ec::Animator_StringToHash(name.Get()) == m_UserName;
}

void Gradient::Ctor()
{
    ec::Gradient_Init(this);
}

Color Gradient::Evaluate(float time)
{
    Color value;
    ec::Gradient_Evaluate(this, time, &value);
    return value;
}

managed::Ref<managed::Array<GradientColorKey>> Gradient::get_colorKeys()
{
    return ec::Gradient_get_colorKeys(this);
}

managed::Ref<managed::Array<GradientAlphaKey>> Gradient::get_alphaKeys()
{
    return ec::Gradient_get_alphaKeys(this);
}

void Gradient::set_colorKeys(managed::Ref<managed::Array<GradientColorKey>> value)
{
    ec::Gradient_set_colorKeys(this, value.Get());
}

void Gradient::set_alphaKeys(managed::Ref<managed::Array<GradientAlphaKey>> value)
{
    ec::Gradient_set_alphaKeys(this, value.Get());
}

// Hands both arrays over in one call, where each property setter passes only its own kind of key.
void Gradient::SetKeys(managed::Ref<managed::Array<GradientColorKey>> colorKeys,
                       managed::Ref<managed::Array<GradientAlphaKey>> alphaKeys)
{
    ec::Gradient_SetKeys(this, colorKeys.Get(), alphaKeys.Get());
}

void Gradient::Finalize()
{
    detail::FinalizeNativeHandle(this, m_Ptr, ec::Gradient_Cleanup, "Gradient");
}

// Members() takes its entries from the VELMO_ lists in the header, so a new method or field is
// added there and a new type here. The strings are the names the engine looks the classes up by
// and must keep their spelling.
void DeclareAnimation(managed::Image& image)
{
    using K = Keyframe;
    ClassBuilder<K>(image, kNs, "Keyframe").Members();
    // An enum has no member list, so its values are written out by hand and must follow the
    // header. Once and Clamp are both entered although they share the value 1.
    ClassBuilder<WrapMode>(image, kNs, "WrapMode")
        .EnumValue("Default", WrapMode::Default)
        .EnumValue("Once", WrapMode::Once)
        .EnumValue("Clamp", WrapMode::Clamp)
        .EnumValue("Loop", WrapMode::Loop)
        .EnumValue("PingPong", WrapMode::PingPong)
        .EnumValue("ClampForever", WrapMode::ClampForever);
    using C = AnimationCurve;
    // The sealed flag goes to the three classes with a native record, AnimationCurve,
    // AnimationEvent and Gradient; the value types are declared without it.
    ClassBuilder<C>(image, kNs, "AnimationCurve", managed::kClassSealed).Members();
    using E = AnimationEvent;
    ClassBuilder<E>(image, kNs, "AnimationEvent", managed::kClassSealed).Members();
    using SI = AnimatorStateInfo;
    ClassBuilder<SI>(image, kNs, "AnimatorStateInfo").Members();
    using TI = AnimatorTransitionInfo;
    ClassBuilder<TI>(image, kNs, "AnimatorTransitionInfo").Members();
    ClassBuilder<SkeletonBone>(image, kNs, "SkeletonBone").Members();
    ClassBuilder<HumanBone>(image, kNs, "HumanBone").Members();
    ClassBuilder<GradientColorKey>(image, kNs, "GradientColorKey").Members();
    ClassBuilder<GradientAlphaKey>(image, kNs, "GradientAlphaKey").Members();
    ClassBuilder<Gradient>(image, kNs, "Gradient", managed::kClassSealed).Members();
}

} // namespace VelmoEngine
