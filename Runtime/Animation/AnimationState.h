#pragma once
// AnimationState: one playing (or stoppable) instance of a clip inside an
// Animation component. It owns the play time, speed, weight, fade and wrap
// behaviour of that clip and fires the clip's events as its time passes them.
// Not serialized; scripts reach it through a tracked-reference twin whose
// handle is the record's first word. Main thread only.
#include <cstdint>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class AnimationClip;
class Animation;

// The script-visible wrap values (curves, clips, states, the component).
enum WrapMode
{
    kWrapModeDefault = 0,
    kWrapModeOnce = 1,
    kWrapModeClamp = 1,
    kWrapModeLoop = 2,
    kWrapModePingPong = 4,
    kWrapModeClampForever = 8,
};

enum AnimationBlendMode
{
    kAnimationBlend = 0,
    kAnimationAdditive = 1,
};

class AnimationState
{
public:
    // What the owning component must redo before its next sample.
    enum DirtyFlags
    {
        kRebindDirtyMask = 1,
        kLayersDirtyMask = 2,
    };

    // The event cursor (flags bits 9-10).
    enum EventCursor
    {
        kEventCursorValid = 0,
        kEventCursorSearchNeeded = 1,
        kEventCursorNoEventAhead = 2,
        kEventCursorPausedAtEvent = 3,
    };

    enum Flags
    {
        kFading = 1 << 0,
        kEnabled = 1 << 1,
        kStopWhenFaded = 1 << 2,
        kDestroyWhenStopped = 1 << 3,
        kOwnsCurves = 1 << 4,
        kFadeOutStarted = 1 << 5,
        kShouldDestroy = 1 << 6,
        kHasEvents = 1 << 7,
        kIsClone = 1 << 8,
        kEventCursorShift = 9,
        kEventCursorMask = 3 << 9,
    };

    // One bound curve of the owning component: the clip curve that drives it,
    // or null. Its element type is the sampling's business.
    typedef void* Curve;
    typedef Curve* Curves;

    typedef IntrusiveList<AnimationState> ClipUserList;
    typedef IntrusiveListNode<AnimationState> ClipUserNode;

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    // (name, clip, current time, wrap mode, queued-clone flag): links into the
    // clip's users and resets everything to a fresh disabled state.
    void Init(const EngineString& name, AnimationClip* clip, double time, int wrapMode, bool isClone = false);

    void SetTime(double time);
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    // Sets the wrapped time only (the sampling of a stopped state).
    void SetWrappedTime(float t) { m_WrappedTime = t; }

    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    // Layer synchronisation replaces the speed that advances time.
    void SetSyncedSpeed(float speed) { m_SyncedSpeed = speed; }
    float GetSyncedSpeed() const { return m_SyncedSpeed; }

    void SetWrapMode(int mode);
    int GetWrapMode() const { return m_WrapMode; }

    void SetEnabled(bool enabled);
    bool GetEnabled() const { return (m_Flags & kEnabled) != 0; }

    void Stop();

    void SetupFade(float targetWeight, float length, bool stopWhenFaded);
    void SetWeightImmediate(float weight);
    void SetWeight(float weight) { m_Weight = weight; }
    float GetWeight() const { return m_Weight; }
    bool IsFading() const { return (m_Flags & kFading) != 0; }
    float GetFadeTargetWeight() const { return m_FadeTargetWeight; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    bool GetStopWhenFaded() const { return (m_Flags & kStopWhenFaded) != 0; }
    bool GetFadeOutStarted() const { return (m_Flags & kFadeOutStarted) != 0; }

    void SetAutoFadeOutLength(float length) { m_AutoFadeOutLength = length; }
    float GetAutoFadeOutLength() const { return m_AutoFadeOutLength; }

    // Advances the state to now (the time manager's current time) and fires
    // its events into owner; true when the state stopped during this update.
    bool UpdateTime(double now, Animation& owner);
    // The clip time sampled for an unwrapped time under the wrap mode.
    float WrapTime(double time) const;

    // The clip-modified callback (clip null: destroyed) for every state of its users' list.
    static void ClipChangedCallback(AnimationClip* clip, ClipUserList& states);


    double GetLastUpdateTime() const { return m_LastUpdateTime; }
    void SetLastUpdateTime(double t) { m_LastUpdateTime = t; }

    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer) { m_Layer = layer; }
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }

    float GetStopTime() const { return m_StopTime; }
    float GetStoppedWrappedTime() const { return m_StoppedWrappedTime; }
    void SetStoppedWrappedTime(float t) { m_StoppedWrappedTime = t; }
    float GetSavedWeight() const { return m_SavedWeight; }
    void SetSavedWeight(float w) { m_SavedWeight = w; }

    UInt32 GetDirtyFlags() const { return m_DirtyFlags; }
    void SetDirtyFlags(UInt32 flags) { m_DirtyFlags = flags; }
    void ClearDirtyFlags() { m_DirtyFlags = 0; }

    UInt16 GetFlags() const { return m_Flags; }
    bool IsClone() const { return (m_Flags & kIsClone) != 0; }
    bool GetShouldDestroy() const { return (m_Flags & kShouldDestroy) != 0; }
    void SetShouldDestroy() { m_Flags |= kShouldDestroy; }
    bool GetDestroyWhenStopped() const { return (m_Flags & kDestroyWhenStopped) != 0; }
    void SetDestroyWhenStopped(bool v) { SetFlag(kDestroyWhenStopped, v); }
    bool HasEvents() const { return (m_Flags & kHasEvents) != 0; }

    EventCursor GetEventCursor() const { return EventCursor((m_Flags & kEventCursorMask) >> kEventCursorShift); }
    void SetEventCursor(EventCursor c) { m_Flags = UInt16((m_Flags & ~kEventCursorMask) | (int(c) << kEventCursorShift)); }
    int GetEventIndex() const { return m_EventIndex; }

    // The clip range [start, stop] read from the clip.
    float GetClipStart() const { return m_ClipRangeStart; }
    float GetClipStop() const { return m_ClipRangeStop; }

    // Null once the clip is gone: its destruction unlinks the state's node
    // even when no clip-modified callback told the state.
    AnimationClip* GetClip() const { return m_ClipUserNode.IsInList() ? m_Clip : nullptr; }
    const EngineString& GetName() const { return m_Name; }
    void SetName(const EngineString& name) { m_Name = name; }
    const EngineString& GetParentName() const { return m_ParentName; }
    void SetParentName(const EngineString& name) { m_ParentName = name; }

    // The component's curve table: owned (freed with the state), or shared
    // with the source state of a queued clone until the next rebinding.
    Curves GetCurves() const { return m_Curves; }
    bool OwnsCurves() const { return (m_Flags & kOwnsCurves) != 0; }
    // Frees an owned table and takes curves (owned when own, freed with delete[]).
    void SetCurves(Curves curves, bool own);

    // Copies layer, blend mode (and nothing else) to a queued clone.
    void CopyLayerAndBlendModeTo(AnimationState& clone) const
    {
        clone.m_Layer = m_Layer;
        clone.m_BlendMode = m_BlendMode;
    }

    // The twin's runtime handle (0: none); the bridge reads and writes it.
    uintptr_t& GetManagedTwinHandle() { return m_ManagedTwin; }

private:
    void SetFlag(int bit, bool v) { m_Flags = UInt16(v ? (m_Flags | bit) : (m_Flags & ~bit)); }
    void ReadClipRange();
    void ForgetClip();
    void UpdateStopTime();
    // One fade step; true when the state stopped.
    bool FadeStep(float delta, bool force);
    bool UpdateFading(float delta);
    // Fires the clip's events from the current wrapped time up to target in
    // the given direction; false when an event call interrupted the firing.
    // segmentStart: the unwrapped time at which the repetition being played
    // starts (NaN: unwrapped and clip times agree); clipForward: whether that
    // repetition plays the clip forward.
    bool FireEvents(float target, bool forward, Animation& owner, double segmentStart, bool clipForward);

    // Must stay first: the tracked-reference twin's handle.
    uintptr_t m_ManagedTwin = 0;
    Curves m_Curves = nullptr;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastUpdateTime = 0.0;
    SInt32 m_Layer = 0;
    float m_Speed = 1.0f;
    float m_SyncedSpeed = 1.0f;
    float m_StopTime = 0.0f;
    float m_AutoFadeOutLength = 0.0f;
    float m_FadeTargetWeight = 0.0f;
    float m_FadeSpeed = 0.0f;
    UInt16 m_Flags = 0;
    SInt32 m_EventIndex = -1;
    UInt32 m_DirtyFlags = 0;
    SInt32 m_WrapMode = kWrapModeDefault;
    SInt32 m_BlendMode = kAnimationBlend;
    float m_StoppedWrappedTime = 0.0f;
    float m_SavedWeight = 0.0f;
    float m_ClipRangeStart = 0.0f;
    float m_ClipRangeStop = 1.0f;
    AnimationClip* m_Clip = nullptr;
    ClipUserNode m_ClipUserNode;
    EngineString m_Name;
    EngineString m_ParentName;
    // Counts the writes of the wrapped time by controls, so an update keeps
    // what an event method set.
    unsigned m_TimeChanges = 0;
};
