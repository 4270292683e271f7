#pragma once

// Animation, animator and gradient classes the engine looks up by name. The value types carry the engine's
// layouts; the animation members come with the animation work. AnimationCurve and Gradient own a native record:
// their parameterless constructors make it (the engine's Init) and their finalizers free it (Cleanup).

#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Core/Object.h"

#include "Platform/Managed/Array.h"

namespace VelmoEngine {

// time, value, in-slope, out-slope, like the engine's float key.
struct Keyframe
{
    float m_Time = 0.0f;
    float m_Value = 0.0f;
    float m_InTangent = 0.0f;
    float m_OutTangent = 0.0f;
};

class AnimationCurve : public managed::Object
{
public:
    AnimationCurve() { RegisterForFinalization(); }

    void* m_Ptr = nullptr;  // the native curve; the first member

    // The managed parameterless constructor: a new native curve without keys.
    void Ctor();

protected:
    void Finalize() override;
};

class AnimationEvent : public managed::Object
{
public:
    float m_Time = 0.0f;
    managed::Ref<managed::String> m_FunctionName;
    managed::Ref<managed::String> m_StringParameter;
    managed::Ref<VelmoEngine::Object> m_ObjectReferenceParameter;
    float m_FloatParameter = 0.0f;
    int32_t m_IntParameter = 0;
    int32_t m_MessageOptions = 0;
};

struct AnimatorStateInfo
{
    int32_t m_Name = 0;
    int32_t m_Path = 0;
    float m_NormalizedTime = 0.0f;
    float m_Length = 0.0f;
    int32_t m_Tag = 0;
    int32_t m_Loop = 0;
};

struct AnimatorTransitionInfo
{
    int32_t m_Name = 0;
    int32_t m_UserName = 0;
    float m_NormalizedTime = 0.0f;
};

struct AnimationInfo
{
    int32_t m_ClipInstanceID = 0;
    float m_Weight = 0.0f;
};

struct SkeletonBone
{
    managed::Ref<managed::String> name;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    int32_t transformModified = 0;
};

struct HumanBone
{
    managed::Ref<managed::String> m_BoneName;
    managed::Ref<managed::String> m_HumanName;
};

// Colour key: colour then time; alpha key: alpha then time (the engine's key records).
struct GradientColorKey
{
    Color color;
    float time = 0.0f;
};

struct GradientAlphaKey
{
    float alpha = 0.0f;
    float time = 0.0f;
};

class Gradient : public managed::Object
{
public:
    Gradient() { RegisterForFinalization(); }

    void* m_Ptr = nullptr;  // the native gradient; the first member

    // The managed parameterless constructor: a new default native gradient.
    void Ctor();

    // The colour at time (clamped to 0..1), each channel a byte over 255. C++ only: a reflective call cannot
    // return a record.
    Color Evaluate(float time);
    // New arrays of the keys: colour keys with alpha 1, times in steps of 1/65535.
    managed::Ref<managed::Array<GradientColorKey>> get_colorKeys();
    managed::Ref<managed::Array<GradientAlphaKey>> get_alphaKeys();
    // At most 8 keys of each kind; a null or longer array is logged and changes nothing.
    void set_colorKeys(managed::Ref<managed::Array<GradientColorKey>> value);
    void set_alphaKeys(managed::Ref<managed::Array<GradientAlphaKey>> value);
    void SetKeys(managed::Ref<managed::Array<GradientColorKey>> colorKeys,
                 managed::Ref<managed::Array<GradientAlphaKey>> alphaKeys);

protected:
    void Finalize() override;
};

} // namespace VelmoEngine
