#pragma once

// The legacy animation component, its states and clips, the animator's name hash and the clip info record (rows:
// AnimationCalls.h). Almost every member is the engine's; the managed side adds the overloads' defaults, the
// state enumerator and GetClip (the clip of a state by name).

#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Math/Geometry.h"

#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

// What Play stops: the animations of the same layer, or every animation.
enum class PlayMode : int32_t
{
    StopSameLayer = 0,
    StopAll = 4,
};

// The older play modes; passed to the engine as they stand.
enum class AnimationPlayMode : int32_t
{
    Stop = 0,
    Queue = 1,
    Mix = 2,
};

// When a queued animation starts: after the others, or at once.
enum class QueueMode : int32_t
{
    CompleteOthers = 0,
    PlayNow = 2,
};

enum class AnimationCullingType : int32_t
{
    AlwaysAnimate = 0,
    BasedOnRenderers = 1,
    BasedOnClipBounds = 2,
    BasedOnUserBounds = 3,
};

class AnimationClip : public Object
{
    VELMO_MEMBERS(AnimationClip)
    VELMO_METHOD_AS(Ctor, ".ctor")
    VELMO_GETTERS(length, startTime, stopTime)
    VELMO_PROPERTIES(frameRate)
    VELMO_METHODS(SetCurve, EnsureQuaternionContinuity, ClearCurves)
    VELMO_PROPERTIES(wrapMode)
    VELMO_METHODS(AddEvent)
    VELMO_PROPERTIES(localBounds)

public:
    // The managed constructor: a new engine clip bound to this object.
    void Ctor();

    // Seconds.
    float get_length();
    float get_startTime();
    float get_stopTime();
    float get_frameRate();
    void set_frameRate(float value);
    // A null curve removes the property's curve.
    void SetCurve(managed::Ref<managed::String> relativePath, managed::Ref<managed::Type> type,
                  managed::Ref<managed::String> propertyName, managed::Ref<AnimationCurve> curve);
    void EnsureQuaternionContinuity();
    void ClearCurves();
    WrapMode get_wrapMode();
    void set_wrapMode(WrapMode value);
    void AddEvent(managed::Ref<AnimationEvent> evt);
    Bounds get_localBounds();
    void set_localBounds(Bounds value);
};

// A state of an Animation component, owned by it: a reference that goes null when the state does.
class AnimationState : public TrackedReference
{
    VELMO_MEMBERS(AnimationState)
    VELMO_SETTERS(speed)
    VELMO_GETTERS(clip, name)

public:
    void set_speed(float value);
    managed::Ref<AnimationClip> get_clip();
    managed::Ref<managed::String> get_name();
};

class Animation : public Behaviour, public managed::IEnumerable
{
    VELMO_MEMBERS(Animation)
    VELMO_INTERFACES(managed::IEnumerable)
    VELMO_PROPERTIES(clip, playAutomatically, wrapMode)
    VELMO_GETTERS(isPlaying)
    VELMO_METHODS(IsPlaying)
    VELMO_PROPERTIES(animatePhysics, animateOnlyIfVisible, cullingType, localBounds)
    VELMO_OVERLOADS(Stop, void(), void(managed::Ref<managed::String>))
    VELMO_OVERLOADS(Rewind, void(), void(managed::Ref<managed::String>))
    VELMO_METHODS(Sample, get_Item)
    VELMO_OVERLOADS(Play, bool(), bool(PlayMode), bool(AnimationPlayMode), bool(managed::Ref<managed::String>),
        bool(managed::Ref<managed::String>, PlayMode), bool(managed::Ref<managed::String>, AnimationPlayMode))
    VELMO_OVERLOADS(CrossFade, void(managed::Ref<managed::String>), void(managed::Ref<managed::String>, float), void(managed::Ref<managed::String>, float, PlayMode))
    VELMO_OVERLOADS(Blend, void(managed::Ref<managed::String>), void(managed::Ref<managed::String>, float), void(managed::Ref<managed::String>, float, float))
    VELMO_OVERLOADS(CrossFadeQueued, managed::Ref<AnimationState>(managed::Ref<managed::String>), managed::Ref<AnimationState>(managed::Ref<managed::String>, float),
        managed::Ref<AnimationState>(managed::Ref<managed::String>, float, QueueMode),
        managed::Ref<AnimationState>(managed::Ref<managed::String>, float, QueueMode, PlayMode))
    VELMO_OVERLOADS(PlayQueued, managed::Ref<AnimationState>(managed::Ref<managed::String>), managed::Ref<AnimationState>(managed::Ref<managed::String>, QueueMode),
        managed::Ref<AnimationState>(managed::Ref<managed::String>, QueueMode, PlayMode))
    VELMO_OVERLOADS(AddClip, void(managed::Ref<AnimationClip>, managed::Ref<managed::String>),
        void(managed::Ref<AnimationClip>, managed::Ref<managed::String>, int32_t, int32_t),
        void(managed::Ref<AnimationClip>, managed::Ref<managed::String>, int32_t, int32_t, bool))
    VELMO_OVERLOADS(RemoveClip, void(managed::Ref<AnimationClip>), void(managed::Ref<managed::String>))
    VELMO_METHODS(GetClipCount, SyncLayer, GetClip, GetStateCount, GetStateAtIndex, GetEnumerator)

public:
    // The state fade length the overloads without one use.
    static constexpr float kDefaultFadeLength = 0.3f;

    managed::Ref<AnimationClip> get_clip();
    void set_clip(managed::Ref<AnimationClip> value);
    bool get_playAutomatically();
    void set_playAutomatically(bool value);
    WrapMode get_wrapMode();
    void set_wrapMode(WrapMode value);
    bool get_isPlaying();
    bool IsPlaying(managed::Ref<managed::String> name);
    bool get_animatePhysics();
    void set_animatePhysics(bool value);
    bool get_animateOnlyIfVisible();
    void set_animateOnlyIfVisible(bool value);
    AnimationCullingType get_cullingType();
    void set_cullingType(AnimationCullingType value);
    Bounds get_localBounds();
    void set_localBounds(Bounds value);

    void Stop();
    void Stop(managed::Ref<managed::String> name);
    void Rewind();
    void Rewind(managed::Ref<managed::String> name);
    void Sample();
    // The state of that name, or null (the indexer).
    managed::Ref<AnimationState> get_Item(managed::Ref<managed::String> name);

    // The default clip.
    bool Play();
    bool Play(PlayMode mode);
    bool Play(AnimationPlayMode mode);
    // Always true, also for a name without a state (the engine reports that).
    bool Play(managed::Ref<managed::String> animation);
    bool Play(managed::Ref<managed::String> animation, PlayMode mode);
    bool Play(managed::Ref<managed::String> animation, AnimationPlayMode mode);
    void CrossFade(managed::Ref<managed::String> animation);
    void CrossFade(managed::Ref<managed::String> animation, float fadeLength);
    void CrossFade(managed::Ref<managed::String> animation, float fadeLength, PlayMode mode);
    void Blend(managed::Ref<managed::String> animation);
    void Blend(managed::Ref<managed::String> animation, float targetWeight);
    void Blend(managed::Ref<managed::String> animation, float targetWeight, float fadeLength);
    // The queued copy of the state, or null.
    managed::Ref<AnimationState> CrossFadeQueued(managed::Ref<managed::String> animation);
    managed::Ref<AnimationState> CrossFadeQueued(managed::Ref<managed::String> animation, float fadeLength);
    managed::Ref<AnimationState> CrossFadeQueued(managed::Ref<managed::String> animation, float fadeLength,
                                                 QueueMode queue);
    managed::Ref<AnimationState> CrossFadeQueued(managed::Ref<managed::String> animation, float fadeLength,
                                                 QueueMode queue, PlayMode mode);
    managed::Ref<AnimationState> PlayQueued(managed::Ref<managed::String> animation);
    managed::Ref<AnimationState> PlayQueued(managed::Ref<managed::String> animation, QueueMode queue);
    managed::Ref<AnimationState> PlayQueued(managed::Ref<managed::String> animation, QueueMode queue,
                                            PlayMode mode);

    // The whole clip (every frame), or the frames firstFrame to lastFrame, under newName.
    void AddClip(managed::Ref<AnimationClip> clip, managed::Ref<managed::String> newName);
    void AddClip(managed::Ref<AnimationClip> clip, managed::Ref<managed::String> newName, int32_t firstFrame,
                 int32_t lastFrame);
    void AddClip(managed::Ref<AnimationClip> clip, managed::Ref<managed::String> newName, int32_t firstFrame,
                 int32_t lastFrame, bool addLoopFrame);
    void RemoveClip(managed::Ref<AnimationClip> clip);
    void RemoveClip(managed::Ref<managed::String> clipName);
    int32_t GetClipCount();
    void SyncLayer(int32_t layer);
    // The clip of the state of that name, or null.
    managed::Ref<AnimationClip> GetClip(managed::Ref<managed::String> name);
    int32_t GetStateCount();
    managed::Ref<AnimationState> GetStateAtIndex(int32_t index);

    // A new "Animation+Enumerator" over the states.
    managed::Ref<managed::IEnumerator> GetEnumerator() override;

    // An index into the states, -1 before the first. MoveNext rereads the state count at every step.
    class Enumerator final : public managed::Object, public managed::IEnumerator
    {
        VELMO_MEMBERS(Enumerator)
        VELMO_INTERFACES(managed::IEnumerator)
        VELMO_FIELD_AS(0, m_Outer, "outer")
        VELMO_FIELD_AS(0, m_CurrentIndex, "currentIndex")
        VELMO_METHODS(MoveNext)
        VELMO_PROPERTY_AS("Current", &VelmoListsOwner::Current, nullptr)
        VELMO_METHODS(Reset)

    public:
        explicit Enumerator(managed::Ref<Animation> outer) : m_Outer(std::move(outer)) {}
        bool MoveNext() override;
        managed::Ref<managed::Object> Current() const override;
        void Reset() override { m_CurrentIndex = -1; }

        managed::Ref<Animation> m_Outer;
        int32_t m_CurrentIndex = -1;
    };
};

class Animator : public Behaviour
{
    VELMO_MEMBERS(Animator)
    VELMO_METHODS(StringToHash)
    VELMO_OVERLOADS(SetFloat, void(managed::Ref<managed::String>, float), void(int32_t, float))
    VELMO_OVERLOADS(GetFloat, float(managed::Ref<managed::String>), float(int32_t))
    VELMO_METHODS(GetCurrentAnimatorStateInfo, IsInTransition)

public:
    // The hash animator states and parameters are named by; 0 for null.
    static int32_t StringToHash(managed::Ref<managed::String> name);

    // Parameters by name (hashed) or by hash; main thread, between the frame's passes.
    void SetFloat(managed::Ref<managed::String> name, float value);
    void SetFloat(int32_t id, float value);
    float GetFloat(managed::Ref<managed::String> name);
    float GetFloat(int32_t id);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layerIndex);
    bool IsInTransition(int32_t layerIndex);
};

// A clip and its weight, as an animator reports them.
struct AnimationInfo
{
    VELMO_MEMBERS(AnimationInfo)
    VELMO_FIELDS(0, m_ClipInstanceID, m_Weight)
    VELMO_GETTERS(clip, weight)
    int32_t m_ClipInstanceID = 0;
    float m_Weight = 0.0f;

    // Null for instance identifier 0.
    managed::Ref<AnimationClip> get_clip() const;
    float get_weight() const { return m_Weight; }
};

} // namespace VelmoEngine
