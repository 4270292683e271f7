#pragma once
// Builders of small curves and clips for the module's tests: curves from
// (time, value) tables, clips with position, rotation, scale and float
// curves and events, made from code (the caller destroys them, or uses a
// ModuleTest fixture's MakeObject).
#include <initializer_list>
#include <utility>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"

namespace cliptest
{
struct FloatKey
{
    float time;
    float value;
    float inSlope = 0.0f;
    float outSlope = 0.0f;
};

// Keys in the given order (times must ascend), both wrap modes clamp.
inline AnimationCurve MakeCurve(std::initializer_list<FloatKey> keys)
{
    AnimationCurve curve;
    for (const FloatKey& k : keys)
    {
        Keyframe key(k.time, k.value);
        key.inSlope = k.inSlope;
        key.outSlope = k.outSlope;
        curve.m_Curve.push_back(key);
    }
    curve.InvalidateCache();
    return curve;
}

// A straight line from (t0, v0) to (t1, v1): both slopes the line's.
inline AnimationCurve MakeLine(float t0, float v0, float t1, float v1)
{
    const float slope = (v1 - v0) / (t1 - t0);
    return MakeCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

inline AnimationCurveVec3 MakeVec3Curve(std::initializer_list<std::pair<float, Vector3f>> keys)
{
    AnimationCurveVec3 curve;
    for (const auto& k : keys)
        curve.m_Curve.push_back(KeyframeTpl<Vector3f>(k.first, k.second));
    curve.InvalidateCache();
    return curve;
}

inline AnimationCurveQuat MakeQuatCurve(std::initializer_list<std::pair<float, Quaternionf>> keys)
{
    AnimationCurveQuat curve;
    for (const auto& k : keys)
        curve.m_Curve.push_back(KeyframeTpl<Quaternionf>(k.first, k.second));
    curve.InvalidateCache();
    return curve;
}

inline AnimationEvent MakeEvent(float time, const char* functionName, float floatParameter = 0.0f,
                                SInt32 intParameter = 0, const char* data = "")
{
    AnimationEvent event;
    event.time = time;
    event.functionName = functionName;
    event.data = data;
    event.floatParameter = floatParameter;
    event.intParameter = intParameter;
    return event;
}

// A legacy clip made from code (the animation classes must be declared).
inline AnimationClip* NewClip(const char* name = "clip")
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    clip->SetName(name);
    return clip;
}

// A clip moving path's local position along x from (t0, x0) to (t1, x1).
inline void AddPositionX(AnimationClip& clip, const char* path, float t0, float x0, float t1, float x1)
{
    clip.AddPositionCurve(MakeVec3Curve({{t0, Vector3f(x0, 0.0f, 0.0f)}, {t1, Vector3f(x1, 0.0f, 0.0f)}}), path);
    // Linear: both slopes of both keys along x.
    KeyframeTpl<Vector3f>* keys = clip.GetPositionCurves().back().curve.m_Curve.data();
    const float slope = (x1 - x0) / (t1 - t0);
    for (int i = 0; i < 2; ++i)
        keys[i].inSlope = keys[i].outSlope = Vector3f(slope, 0.0f, 0.0f);
    clip.GetPositionCurves().back().curve.InvalidateCache();
    clip.ClipWasModified();
}

// A float curve on a component field (class 4 Transform by default).
inline void AddFloat(AnimationClip& clip, const char* path, const char* attribute, const AnimationCurve& curve,
                     int classID = kTransformClassID, SInt32 scriptInstanceID = 0)
{
    clip.AddFloatCurve(curve, path, classID, attribute, scriptInstanceID);
    clip.ClipWasModified();
}
// The clip's stream form (no reference translation).
inline dynamic_array<UInt8> WriteClip(AnimationClip& clip)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BinaryStreamWriter writer(0, sink, 0);
    clip.TransferWrite(writer);
    writer.Finish();
    return bytes;
}

// Reads bytes into clip as a load would (transfer, consistency check);
// answers whether the reader consumed exactly the bytes.
inline bool ReadClip(AnimationClip& clip, const dynamic_array<UInt8>& bytes)
{
    MemoryCacheReader source(bytes);
    BinaryStreamReader reader(0, source, 0, bytes.size());
    clip.TransferRead(reader);
    const bool exact = reader.End() == bytes.size();
    clip.CheckConsistency();
    return exact;
}

// The animation module's classes, clips made from code and destroyed in TearDown.
class ClipTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override { scenetest::EnsureModuleRuntime<&DeclareAnimationClasses>(); }
    void TearDown() override { DestroyObjects(); }
    void RunFrame() override {}
    AnimationClip& MakeClip(const char* name = "clip")
    {
        AnimationClip& clip = MakeObject<AnimationClip>();
        clip.SetName(name);
        return clip;
    }
};
} // namespace cliptest
