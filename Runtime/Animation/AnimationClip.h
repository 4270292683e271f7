#pragma once
// AnimationClip (class 74, base Motion): one animation. A legacy clip holds
// keyframed curves addressed by transform path (rotation, position, scale,
// float curves of component fields, object-reference curves) that the
// Animation component binds and samples; a clip for the Animator holds a
// baked muscle constant and a table of generic bindings instead. Both carry
// a sample rate, a wrap mode, local bounds and time-sorted events.
// Rotation curves are always plain in memory; m_Compressed only decides the
// stored form. Main thread only.
#include <limits>
#include <memory>
#include <utility>
#include <vector>
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/CompressedAnimationCurves.h"
#include "Runtime/Animation/Constant/BlobTransfer.h"
#include "Runtime/Animation/Constant/ClipMuscleConstant.h"
#include "Runtime/Animation/Memory/ChainedAllocator.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/CompressedRotationCurve.h" // QuaternionCurve, CompressedAnimationCurve
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Scene/AnimationBinding.h" // GenericBinding

class AnimationClip;
class AnimationState;
using tavrin::animation::ClipMuscleConstant;

// The type-tree name the script reference of a curve record carries.
typedef NamedPPtr<"PPtr<MonoScript>"> ClipScriptPPtr;

// A transform path and its position or scale curve. hash is run-time only
// (the binding key, cached by the binding code; 0 when not computed).
struct Vector3Curve
{
    EngineString path;
    AnimationCurveVec3 curve;
    UInt32 hash = 0;

    static const char* GetTypeString() { return "Vector3Curve"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
        transfer.Align();
    }
};

// The stored form shared by the float and object-reference curve records.
template<class TransferFunction, class Record>
void TransferFieldCurveRecord(TransferFunction& transfer, Record& record)
{
    transfer.Transfer(record.curve, "curve");
    transfer.Transfer(record.attribute, "attribute");
    transfer.Align();
    transfer.Transfer(record.path, "path");
    transfer.Align();
    transfer.Transfer(record.classID, "classID");
    transfer.Transfer(record.script, "script");
}

// A float field of a component below the animated root.
struct FloatCurve
{
    EngineString path;
    EngineString attribute; // property path, "m_LocalPosition.x" or a script field
    SInt32 classID = 0;     // the animated component's class
    ClipScriptPPtr script;  // the MonoScript when classID is 114
    AnimationCurve curve;
    UInt32 hash = 0;

    static const char* GetTypeString() { return "FloatCurve"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { TransferFieldCurveRecord(transfer, *this); }
};

struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
    }
};
template<> struct TransferMinimumStreamSize<PPtrKeyframe> { static constexpr size_t Get() { return 12; } };

// An object-reference field of a component; each key holds from its time to
// the next key (the last one for one frame).
struct PPtrCurve
{
    PPtrCurve() = default; // not an aggregate: its key array's default constructor is explicit

    EngineString path;
    EngineString attribute;
    SInt32 classID = 0;
    ClipScriptPPtr script;
    // Direct-initialised: the array's default constructor is explicit, and the
    // array transfers value-initialise their elements ("Element element{}").
    dynamic_array<PPtrKeyframe> curve{kMemDynamicArray};

    static const char* GetTypeString() { return "PPtrCurve"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { TransferFieldCurveRecord(transfer, *this); }
};

// The stored form of one generic binding (20 bytes, no alignment).
struct StoredGenericBinding
{
    UInt32 path = 0;
    UInt32 attribute = 0;
    PPtr<Object> script;
    UInt16 classID = 0;
    UInt8 customType = 0;
    UInt8 isPPtrCurve = 0;

    StoredGenericBinding() = default;
    explicit StoredGenericBinding(const GenericBinding& b)
        : path(b.path), attribute(b.attribute), script(b.script), classID(b.classID), customType(b.customType),
          isPPtrCurve(b.isPPtrCurve)
    {
    }
    GenericBinding ToBinding() const
    {
        GenericBinding b;
        b.path = path;
        b.attribute = attribute;
        b.script = script.GetInstanceID();
        b.classID = classID;
        b.customType = customType;
        b.isPPtrCurve = isPPtrCurve;
        return b;
    }

    static const char* GetTypeString() { return "GenericBinding"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(script, "script");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(customType, "customType");
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
    }
};
template<> struct TransferMinimumStreamSize<StoredGenericBinding> { static constexpr size_t Get() { return 20; } };

// An Animator clip's curve table: what each curve of the muscle constant animates.
struct AnimationClipBindingConstant
{
    AnimationClipBindingConstant() = default; // not an aggregate, as PPtrCurve

    dynamic_array<GenericBinding> genericBindings;
    dynamic_array<PPtr<Object>> pptrCurveMapping;

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        std::vector<StoredGenericBinding> stored;
        if constexpr (!TransferFunction::IsReading())
        {
            stored.reserve(genericBindings.size());
            for (const GenericBinding& binding : genericBindings)
                stored.emplace_back(binding);
        }
        transfer.Transfer(stored, "genericBindings");
        if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapping())
        {
            dynamic_array<GenericBinding> read;
            read.reserve(stored.size());
            for (const StoredGenericBinding& binding : stored)
                read.push_back(binding.ToBinding());
            genericBindings.swap(read);
        }
        transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
    }
};

typedef IntrusiveList<AnimationState> AnimationStateList;

// The one global change callback (clip null: the clip is going away; the
// states must forget it, which empties the list).
typedef void (*DidModifyClipCallback)(AnimationClip* clip, AnimationStateList& states);

class AnimationClip : public Motion
{
    DECLARE_OBJECT_CLASS(AnimationClip, Motion, kAnimationClipClassID)
public:
    static constexpr int kTransferVersion = 4;

    enum AnimationType
    {
        kLegacy = 1,
        kGeneric = 2,
        kHumanoid = 3,
    };

    typedef std::vector<QuaternionCurve> QuaternionCurves;
    typedef std::vector<Vector3Curve> Vector3Curves;
    typedef std::vector<FloatCurve> FloatCurves;
    typedef std::vector<PPtrCurve> PPtrCurves;
    typedef std::vector<AnimationEvent> Events;

    AnimationClip(MemLabelId label, int mode);
    ~AnimationClip() override;

    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // True for clips made for the Animator (types 2 and 3).
    virtual bool IsAnimatorMotion() const;

    // ---- editing (legacy clips only) ----
    // Adds, replaces or removes (curve null) the curve of (path, class,
    // script, property). Transform rotation, position and scale properties
    // name one component of a vector record ("m_LocalPosition.x"); the
    // whole record goes only with the bare name. Errors are logged.
    void SetCurve(const EngineString& path, int classID, SInt32 scriptInstanceID, const EngineString& propertyName,
                  const AnimationCurve* curve);
    // Every curve goes; the events stay.
    void ClearCurves();
    // Every rotation curve on one hemisphere, then the change callback only.
    void EnsureQuaternionContinuity();
    // A copy joins the list before the first event not earlier than it.
    // While events of this clip are being fired, new events wait and join
    // the list when the firing ends (the fired event stays where it is).
    void AddEvent(const AnimationEvent& event);

    // ---- event firing guard ----
    // The firing code brackets its calls with these; nested pairs count.
    void BeginEventFiring() { ++m_EventFiringDepth; }
    void EndEventFiring();
    bool IsFiringEvents() const { return m_EventFiringDepth > 0; }

    // ---- range and length ----
    // (start, stop) of everything the clip holds; (0, 1) for an empty clip.
    // Cached until the next change.
    std::pair<float, float> GetRange();
    // The stop of the range (a legacy clip counts from 0); for Animator clips
    // with a muscle constant its own length.
    float GetLength();

    // ---- events ----
    // The events in (from, to] (and one at 0 when from is 0); from > to after
    // a wrap: those after from, then those before to. Fired with no state.
    void FireAnimationEvents(float from, float to, Component& target);
    bool HasAnimationEvents() const { return !m_Events.empty(); }
    const Events& GetEvents() const { return m_Events; }
    Events& GetEvents() { return m_Events; }

    // ---- plain settings (nobody is told, the cached range stays) ----
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    bool GetUseHighQualityCurve() const { return m_UseHighQualityCurve; }
    void SetUseHighQualityCurve(bool value) { m_UseHighQualityCurve = value; }
    int GetAnimationType() const { return m_AnimationType; }
    void SetAnimationType(int type) { m_AnimationType = type; }
    bool IsLegacy() const { return m_AnimationType == kLegacy; }

    // ---- curves ----
    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    const QuaternionCurves& GetRotationCurves() const { return m_RotationCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    const Vector3Curves& GetPositionCurves() const { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    const Vector3Curves& GetScaleCurves() const { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    const FloatCurves& GetFloatCurves() const { return m_FloatCurves; }
    PPtrCurves& GetPPtrCurves() { return m_PPtrCurves; }
    const PPtrCurves& GetPPtrCurves() const { return m_PPtrCurves; }
    // Direct appends (builders, tests, range copies); call ClipWasModified after.
    void AddRotationCurve(const AnimationCurveQuat& curve, const EngineString& path);
    void AddPositionCurve(const AnimationCurveVec3& curve, const EngineString& path);
    void AddScaleCurve(const AnimationCurveVec3& curve, const EngineString& path);
    void AddFloatCurve(const AnimationCurve& curve, const EngineString& path, int classID, const EngineString& attribute,
                       SInt32 scriptInstanceID = 0);

    // ---- Animator side ----
    // The muscle constant, or null when there is none or its stored size is 0.
    const ClipMuscleConstant* GetRuntimeAsset() const;
    ClipMuscleConstant* GetMuscleClip() const { return m_MuscleClip; }
    UInt32 GetMuscleClipSize() const { return m_MuscleClipSize; }
    AnimationClipBindingConstant& GetBindingConstant() { return m_ClipBindingConstant; }
    const AnimationClipBindingConstant& GetBindingConstant() const { return m_ClipBindingConstant; }

    // ---- change propagation ----
    // clean: the muscle constant and bindings go first. Then "OnDidModifyMotion"
    // to the users, the range cache is dropped and the change callback runs.
    void ClipWasModified(bool clean = false);
    // The legacy states that play this clip (their clip-user nodes).
    AnimationStateList& GetAnimationStates() { return m_AnimationStates; }
    AnimationStateList& GetAnimationStateList() { return m_AnimationStates; }
    // The one global change callback; null removes it.
    static void SetDidModifyClipCallback(DidModifyClipCallback callback);
    static DidModifyClipCallback GetDidModifyClipCallback();

    // The cached range as it stands (for tests of the cache rule).
    std::pair<float, float> GetCachedRange() const { return m_CachedRange; }

private:
    void ReleaseMuscleClip();
    float MuscleClipLength() const;
    // A default muscle constant (reserving the stored size first) when there
    // is none; false (logged) when the allocator cannot give it.
    bool EnsureMuscleClip();
    void ReportMuscleClipRefused(const char* reason);
    void InsertEventSorted(const AnimationEvent& event);
    void NotifyEventsChanged();
    template<class TransferFunction> void TransferRotationCurves(TransferFunction& transfer);
    // False when the read refuses the clip (then it loads empty).
    template<class TransferFunction> bool TransferMuscleClip(TransferFunction& transfer);
    // Everything read so far dropped: a legacy clip without curves or events.
    void ClearRefusedLoad();

    tavrin::memory::ChainedAllocator m_ClipAllocator{tavrin::memory::ChainedAllocator::kClipBlockSize};
    AnimationStateList m_AnimationStates;
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    SInt32 m_WrapMode = 0;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    PPtrCurves m_PPtrCurves;
    Events m_Events;
    SInt32 m_AnimationType = kLegacy;
    ClipMuscleConstant* m_MuscleClip = nullptr;
    UInt32 m_MuscleClipSize = 0;
    AnimationClipBindingConstant m_ClipBindingConstant;
    std::pair<float, float> m_CachedRange{std::numeric_limits<float>::infinity(),
                                          -std::numeric_limits<float>::infinity()};
    AABB m_Bounds;

    int m_EventFiringDepth = 0;
    Events m_PendingEvents; // added while firing
};

// Declares the class (once per process; the module's registration calls it)
// and registers its two stored-name changes.
void DeclareAnimationClipClass();

// ---- transfer (in the header: the content builder's text backends use it too) ----

template<class TransferFunction>
void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    std::vector<CompressedAnimationCurve> compressed;
    if constexpr (TransferFunction::IsReading())
    {
        if (m_Compressed)
        {
            QuaternionCurves ignored;
            transfer.Transfer(ignored, "m_RotationCurves", kFieldFlagHidden);
            transfer.Transfer(compressed, "m_CompressedRotationCurves", kFieldFlagHidden);
            DecompressRotationCurves(*this, compressed);
        }
        else
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kFieldFlagHidden);
            transfer.Transfer(compressed, "m_CompressedRotationCurves", kFieldFlagHidden);
        }
    }
    else if constexpr (TransferFunction::IsRemapping())
    {
        // Rotation curves hold no references.
    }
    else
    {
        if (m_Compressed)
        {
            QuaternionCurves none;
            if constexpr (TransferFunction::IsWriting())
                CompressRotationCurves(*this, compressed);
            transfer.Transfer(none, "m_RotationCurves", kFieldFlagHidden);
            transfer.Transfer(compressed, "m_CompressedRotationCurves", kFieldFlagHidden);
        }
        else
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kFieldFlagHidden);
            transfer.Transfer(compressed, "m_CompressedRotationCurves", kFieldFlagHidden);
        }
    }
}

template<class TransferFunction>
bool AnimationClip::TransferMuscleClip(TransferFunction& transfer)
{
    transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
    if constexpr (TransferFunction::IsTypeTree())
    {
        ClipMuscleConstant layout;
        tavrin::animation::TransferClipMuscleConstant(transfer, layout, m_ClipAllocator);
        return true;
    }
    else if constexpr (TransferFunction::IsRemapping())
        return true; // the muscle clip holds no references
    else
    {
        if constexpr (TransferFunction::IsReading())
        {
            // The stored size reserves memory: it cannot be more than the
            // stream's remaining bytes could become in memory.
            const UInt32 stored = m_MuscleClipSize;
            if (tavrin::BoundStoredBlobSize(transfer, stored) < stored)
            {
                ReportMuscleClipRefused("its stored muscle clip size exceeds its data");
                return false;
            }
            ReleaseMuscleClip();
            m_MuscleClipSize = stored;
        }
        if (m_MuscleClip == nullptr && !EnsureMuscleClip())
            return false;
        if (!tavrin::animation::TransferClipMuscleConstant(transfer, *m_MuscleClip, m_ClipAllocator) &&
            TransferFunction::IsReading())
        {
            ReportMuscleClipRefused("its muscle clip holds counts its data cannot hold");
            return false;
        }
        return true;
    }
}

template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(m_AnimationType, "m_AnimationType");
    transfer.Transfer(m_Compressed, "m_Compressed", 16);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", 16);
    transfer.Align();
    TransferRotationCurves(transfer);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kFieldFlagHidden);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kFieldFlagHidden);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kFieldFlagHidden);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kFieldFlagHidden);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    if (!TransferMuscleClip(transfer))
    {
        ClearRefusedLoad();
        return;
    }
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    transfer.Transfer(m_Events, "m_Events", kFieldFlagHidden);
    if constexpr (TransferFunction::IsReading())
        m_CachedRange = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
}
