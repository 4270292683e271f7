#include "ScriptApi/Animation/Animation.h"

#include "ScriptApi/Animation/AnimationCurveCalls.h"
#include "ScriptApi/Animation/GradientCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;
namespace ec = EngineCall;

void AnimationCurve::Ctor()
{
    ec::AnimationCurve_Init(this, nullptr);
}

void AnimationCurve::Finalize()
{
    detail::FinalizeNativeHandle(this, m_Ptr, ec::AnimationCurve_Cleanup, "AnimationCurve");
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

void Gradient::SetKeys(managed::Ref<managed::Array<GradientColorKey>> colorKeys,
                       managed::Ref<managed::Array<GradientAlphaKey>> alphaKeys)
{
    ec::Gradient_SetKeys(this, colorKeys.Get(), alphaKeys.Get());
}

void Gradient::Finalize()
{
    detail::FinalizeNativeHandle(this, m_Ptr, ec::Gradient_Cleanup, "Gradient");
}

void DeclareAnimation(managed::Image& image)
{
    ClassBuilder<Keyframe>(image, kNs, "Keyframe")
        .Field<&Keyframe::m_Time>("m_Time")
        .Field<&Keyframe::m_Value>("m_Value")
        .Field<&Keyframe::m_InTangent>("m_InTangent")
        .Field<&Keyframe::m_OutTangent>("m_OutTangent");
    ClassBuilder<AnimationCurve>(image, kNs, "AnimationCurve", managed::kClassSealed)
        .Method<&AnimationCurve::Ctor>(".ctor");
    ClassBuilder<AnimationEvent>(image, kNs, "AnimationEvent", managed::kClassSealed)
        .Field<&AnimationEvent::m_Time>("m_Time")
        .Field<&AnimationEvent::m_FunctionName>("m_FunctionName")
        .Field<&AnimationEvent::m_StringParameter>("m_StringParameter")
        .Field<&AnimationEvent::m_ObjectReferenceParameter>("m_ObjectReferenceParameter")
        .Field<&AnimationEvent::m_FloatParameter>("m_FloatParameter")
        .Field<&AnimationEvent::m_IntParameter>("m_IntParameter")
        .Field<&AnimationEvent::m_MessageOptions>("m_MessageOptions");
    ClassBuilder<AnimatorStateInfo>(image, kNs, "AnimatorStateInfo")
        .Field<&AnimatorStateInfo::m_Name>("m_Name")
        .Field<&AnimatorStateInfo::m_Path>("m_Path")
        .Field<&AnimatorStateInfo::m_NormalizedTime>("m_NormalizedTime")
        .Field<&AnimatorStateInfo::m_Length>("m_Length")
        .Field<&AnimatorStateInfo::m_Tag>("m_Tag")
        .Field<&AnimatorStateInfo::m_Loop>("m_Loop");
    ClassBuilder<AnimatorTransitionInfo>(image, kNs, "AnimatorTransitionInfo")
        .Field<&AnimatorTransitionInfo::m_Name>("m_Name")
        .Field<&AnimatorTransitionInfo::m_UserName>("m_UserName")
        .Field<&AnimatorTransitionInfo::m_NormalizedTime>("m_NormalizedTime");
    ClassBuilder<AnimationInfo>(image, kNs, "AnimationInfo")
        .Field<&AnimationInfo::m_ClipInstanceID>("m_ClipInstanceID")
        .Field<&AnimationInfo::m_Weight>("m_Weight");
    ClassBuilder<SkeletonBone>(image, kNs, "SkeletonBone")
        .Field<&SkeletonBone::name>("name", managed::kFieldPublic)
        .Field<&SkeletonBone::position>("position", managed::kFieldPublic)
        .Field<&SkeletonBone::rotation>("rotation", managed::kFieldPublic)
        .Field<&SkeletonBone::scale>("scale", managed::kFieldPublic)
        .Field<&SkeletonBone::transformModified>("transformModified", managed::kFieldPublic);
    ClassBuilder<HumanBone>(image, kNs, "HumanBone")
        .Field<&HumanBone::m_BoneName>("m_BoneName")
        .Field<&HumanBone::m_HumanName>("m_HumanName");
    ClassBuilder<GradientColorKey>(image, kNs, "GradientColorKey")
        .Field<&GradientColorKey::color>("color", managed::kFieldPublic)
        .Field<&GradientColorKey::time>("time", managed::kFieldPublic);
    ClassBuilder<GradientAlphaKey>(image, kNs, "GradientAlphaKey")
        .Field<&GradientAlphaKey::alpha>("alpha", managed::kFieldPublic)
        .Field<&GradientAlphaKey::time>("time", managed::kFieldPublic);
    ClassBuilder<Gradient>(image, kNs, "Gradient", managed::kClassSealed)
        .Method<&Gradient::Ctor>(".ctor")
        .Property<&Gradient::get_colorKeys, &Gradient::set_colorKeys>("colorKeys")
        .Property<&Gradient::get_alphaKeys, &Gradient::set_alphaKeys>("alphaKeys")
        .Method<&Gradient::SetKeys>("SetKeys")
        .Method<&Gradient::Evaluate>("Evaluate");
}

} // namespace VelmoEngine
