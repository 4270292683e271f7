#pragma once

// Animation, animator and gradient classes the engine looks up by name. The value types carry the engine's
// layouts. AnimationCurve and Gradient own a native record: their constructors make it (the engine's Init) and
// their finalizers free it (Cleanup). AnimationInfo and the components are in LegacyAnimation.h.

#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Core/Object.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace VelmoEngine {

class AnimationState;  // LegacyAnimation.h

// time, value, in-slope, out-slope, like the engine's float key.
struct Keyframe
{
    VELMO_MEMBERS(Keyframe)
    VELMO_FIELDS(0, m_Time, m_Value, m_InTangent, m_OutTangent)
    VELMO_CONSTRUCTOR(float, float, float, float)
    VELMO_PROPERTIES(time, value, inTangent, outTangent)
    float m_Time = 0.0f;
    float m_Value = 0.0f;
    float m_InTangent = 0.0f;
    float m_OutTangent = 0.0f;

    float get_time() const { return m_Time; }
    void set_time(float value) { m_Time = value; }
    float get_value() const { return m_Value; }
    void set_value(float value) { m_Value = value; }
    float get_inTangent() const { return m_InTangent; }
    void set_inTangent(float value) { m_InTangent = value; }
    float get_outTangent() const { return m_OutTangent; }
    void set_outTangent(float value) { m_OutTangent = value; }
};

// How a curve or clip continues past its ends (the engine's values).
enum class WrapMode : int32_t
{
    Default = 0,
    Once = 1,
    Clamp = 1,
    Loop = 2,
    PingPong = 4,
    ClampForever = 8,
};

class AnimationCurve : public managed::Object
{
    VELMO_MEMBERS(AnimationCurve)
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void())
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void(managed::Ref<managed::Array<Keyframe>>))
    VELMO_METHODS(Evaluate)
    VELMO_PROPERTIES(keys)
    VELMO_OVERLOADS(AddKey, int32_t(float, float), int32_t(Keyframe))
    VELMO_METHODS(MoveKey, RemoveKey, get_Item)
    VELMO_GETTERS(length)
    VELMO_METHODS(SmoothTangents)
    VELMO_PROPERTIES(preWrapMode, postWrapMode)
    VELMO_METHODS(Linear, EaseInOut)

public:
    AnimationCurve() { RegisterForFinalization(); }

    void* m_Ptr = nullptr;  // the native curve; the first member

    // The managed constructors: a new native curve without keys, or with a copy of keys sorted by time.
    void Ctor();
    void Ctor(managed::Ref<managed::Array<Keyframe>> keys);

    float Evaluate(float time);
    managed::Ref<managed::Array<Keyframe>> get_keys();
    void set_keys(managed::Ref<managed::Array<Keyframe>> value);
    // The new key's index, -1 when a key of that time exists (the curve is left as it was).
    int32_t AddKey(float time, float value);
    int32_t AddKey(Keyframe key);
    // The moved key's new index.
    int32_t MoveKey(int32_t index, Keyframe key);
    void RemoveKey(int32_t index);
    // The key at index (the indexer).
    Keyframe get_Item(int32_t index);
    int32_t get_length();
    void SmoothTangents(int32_t index, float weight);
    WrapMode get_preWrapMode();
    void set_preWrapMode(WrapMode value);
    WrapMode get_postWrapMode();
    void set_postWrapMode(WrapMode value);

    // Two keys joined by a straight line (the slope in double, stored as float: equal times give an infinite or
    // NaN slope as it comes), or easing in and out with flat tangents.
    static managed::Ref<AnimationCurve> Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static managed::Ref<AnimationCurve> EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

protected:
    void Finalize() override;
};

// A clip's event: the engine's record behind a pointer. An event a script makes owns its record (freed by the
// finalizer); one the engine hands to an event method refers to the clip's event during the call only.
class AnimationEvent : public managed::Object
{
    VELMO_MEMBERS(AnimationEvent)
    VELMO_FIELDS(0, m_OwnsData)
    VELMO_METHOD_AS(Ctor, ".ctor")
    VELMO_PROPERTIES(time, functionName, stringParameter, objectReferenceParameter, floatParameter, intParameter,
        messageOptions)
    VELMO_GETTERS(animationState)

public:
    AnimationEvent() { RegisterForFinalization(); }

    void* m_Ptr = nullptr;     // the engine's event record; the first member
    int32_t m_OwnsData = 0;    // non-zero when the record is this object's

    // The managed constructor: a new record of the event's own.
    void Ctor();

    float get_time();
    void set_time(float value);
    managed::Ref<managed::String> get_functionName();
    void set_functionName(managed::Ref<managed::String> value);
    managed::Ref<managed::String> get_stringParameter();
    void set_stringParameter(managed::Ref<managed::String> value);
    managed::Ref<VelmoEngine::Object> get_objectReferenceParameter();
    void set_objectReferenceParameter(managed::Ref<VelmoEngine::Object> value);
    float get_floatParameter();
    void set_floatParameter(float value);
    int32_t get_intParameter();
    void set_intParameter(int32_t value);
    int32_t get_messageOptions();
    void set_messageOptions(int32_t value);
    // The state firing the event while its method runs, else null.
    managed::Ref<AnimationState> get_animationState();

protected:
    void Finalize() override;
};

struct AnimatorStateInfo
{
    VELMO_MEMBERS(AnimatorStateInfo)
    VELMO_FIELDS(0, m_Name, m_Path, m_NormalizedTime, m_Length, m_Tag, m_Loop)
    VELMO_METHODS(IsName)
    VELMO_GETTERS(nameHash, normalizedTime, length, tagHash)
    VELMO_METHODS(IsTag)
    VELMO_GETTERS(loop)
    int32_t m_Name = 0;
    int32_t m_Path = 0;
    float m_NormalizedTime = 0.0f;
    float m_Length = 0.0f;
    int32_t m_Tag = 0;
    int32_t m_Loop = 0;

    // A name matches the state's name or its path.
    bool IsName(managed::Ref<managed::String> name) const;
    int32_t get_nameHash() const { return m_Path; }
    float get_normalizedTime() const { return m_NormalizedTime; }
    float get_length() const { return m_Length; }
    int32_t get_tagHash() const { return m_Tag; }
    bool IsTag(managed::Ref<managed::String> tag) const;
    bool get_loop() const { return m_Loop != 0; }
};

struct AnimatorTransitionInfo
{
    VELMO_MEMBERS(AnimatorTransitionInfo)
    VELMO_FIELDS(0, m_Name, m_UserName, m_NormalizedTime)
    VELMO_METHODS(IsName, IsUserName)
    VELMO_GETTERS(nameHash, userNameHash, normalizedTime)
    int32_t m_Name = 0;
    int32_t m_UserName = 0;
    float m_NormalizedTime = 0.0f;

    bool IsName(managed::Ref<managed::String> name) const;
    bool IsUserName(managed::Ref<managed::String> name) const;
    int32_t get_nameHash() const { return m_Name; }
    int32_t get_userNameHash() const { return m_UserName; }
    float get_normalizedTime() const { return m_NormalizedTime; }
};

struct SkeletonBone
{
    VELMO_MEMBERS(SkeletonBone)
    VELMO_FIELDS(managed::kFieldPublic, name, position, rotation, scale, transformModified)
    managed::Ref<managed::String> name;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    int32_t transformModified = 0;
};

struct HumanBone
{
    VELMO_MEMBERS(HumanBone)
    VELMO_FIELDS(0, m_BoneName, m_HumanName)
    VELMO_PROPERTIES(boneName, humanName)
    managed::Ref<managed::String> m_BoneName;
    managed::Ref<managed::String> m_HumanName;

    managed::Ref<managed::String> get_boneName() const { return m_BoneName; }
    void set_boneName(managed::Ref<managed::String> value) { m_BoneName = std::move(value); }
    managed::Ref<managed::String> get_humanName() const { return m_HumanName; }
    void set_humanName(managed::Ref<managed::String> value) { m_HumanName = std::move(value); }
};

// Colour key: colour then time; alpha key: alpha then time (the engine's key records).
struct GradientColorKey
{
    VELMO_MEMBERS(GradientColorKey)
    VELMO_FIELDS(managed::kFieldPublic, color, time)
    Color color;
    float time = 0.0f;
};

struct GradientAlphaKey
{
    VELMO_MEMBERS(GradientAlphaKey)
    VELMO_FIELDS(managed::kFieldPublic, alpha, time)
    float alpha = 0.0f;
    float time = 0.0f;
};

class Gradient : public managed::Object
{
    VELMO_MEMBERS(Gradient)
    VELMO_METHOD_AS(Ctor, ".ctor")
    VELMO_PROPERTIES(colorKeys, alphaKeys)
    VELMO_METHODS(SetKeys, Evaluate)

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
