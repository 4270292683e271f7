#pragma once
// dfFrameListTween steps a member of a component through a frame clip's list over real time: frame 0 first, the
// last at the end of a pass, one assignment whenever the frame index changes; forwards or backwards, once,
// repeating or ping-pong.

#include <cstdint>

#include "GuiKit/Markup/Bindings/dfMemberRef.h"
#include "GuiKit/Markup/Tweens/dfFrameClip.h"
#include "GuiKit/Markup/Tweens/dfTweenComponent.h"
#include "GuiKit/Markup/Tweens/dfTweenPlayableBase.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

// Stored as a 32-bit integer in scene data; any value but Forward plays backwards.
enum class dfPlayDirection : int32_t
{
    Forward = 0,
    Reverse = 1,
};

class dfFrameListTween : public dfTweenPlayableBase
{
    VELMO_SCRIPT("", dfFrameListTween, dfTweenPlayableBase)
    VELMO_FIELDS(managed::kFieldSerializeField, tweenName, clip, target)
    VELMO_FIELDS(managed::kFieldNotSerialized, boundTarget, Started, Stopped, Paused, Resumed, WasReset, Completed)
    VELMO_FIELDS(managed::kFieldSerializeField, repeatMode, length, autoRun)
    VELMO_FIELDS(managed::kFieldPublic, JumpToLastOnStop)
    VELMO_FIELDS(managed::kFieldSerializeField, direction)
    VELMO_FIELDS(managed::kFieldNotSerialized, wasAutoStarted, isRunning, isPaused)
    VELMO_EVENTS(Started, Stopped, Paused, Resumed, WasReset, Completed)
    VELMO_PROPERTIES(Clip, Target, RepeatMode, Length, AutoRun, Direction, IsPaused)
    VELMO_METHODS(PlayForward, PlayReverse, Pause, Resume, SetMemberValue, SetFrame, Start)

public:
    using Notification = dfTweenPlayableBase::Notification;

    dfFrameListTween();

    void Reset() override;
    void Stop() override;
    void Play() override;
    // The running flag alone: the enabled state is not asked.
    bool get_IsPlaying() override { return isRunning; }
    void set_TweenName(managed::Ref<managed::String> value) override { tweenName = std::move(value); }
    managed::Ref<managed::String> get_TweenName() override { return tweenName; }

    void PlayForward();
    void PlayReverse();
    // Pause only while running (raised again when already paused); Resume only while running and paused.
    void Pause();
    void Resume();

    managed::Ref<dfFrameClip> get_Clip() { return clip; }
    void set_Clip(managed::Ref<dfFrameClip> value) { clip = std::move(value); }
    managed::Ref<dfMemberRef> get_Target() { return target; }
    void set_Target(managed::Ref<dfMemberRef> value) { target = std::move(value); }
    dfTweenRepeatMode get_RepeatMode() const { return repeatMode; }
    void set_RepeatMode(dfTweenRepeatMode value) { repeatMode = value; }
    float get_Length() const { return length; }
    // At least 0.03 s.
    void set_Length(float value);
    bool get_AutoRun() const { return autoRun; }
    void set_AutoRun(bool value) { autoRun = value; }
    dfPlayDirection get_Direction() const { return direction; }
    // Stores; a playing tween starts again.
    void set_Direction(dfPlayDirection value);
    bool get_IsPaused() const { return isRunning && isPaused; }
    void set_IsPaused(bool value);

    // The first instance member of the name (public or not) of component's class: a field set directly, a
    // property through its setter.
    static void SetMemberValue(managed::Ref<managed::Object> component, managed::Ref<managed::String> memberName,
                               managed::Ref<managed::Object> value);
    // The clip's element at index clamped to the list, through the bound handle; nothing for an empty list.
    void SetFrame(int32_t index);

    void Start();

    void add_Started(managed::Ref<dfTweenNotification> handler) { Started.Add(handler); }
    void remove_Started(managed::Ref<dfTweenNotification> handler) { Started.Remove(handler); }
    void add_Stopped(managed::Ref<dfTweenNotification> handler) { Stopped.Add(handler); }
    void remove_Stopped(managed::Ref<dfTweenNotification> handler) { Stopped.Remove(handler); }
    void add_Paused(managed::Ref<dfTweenNotification> handler) { Paused.Add(handler); }
    void remove_Paused(managed::Ref<dfTweenNotification> handler) { Paused.Remove(handler); }
    void add_Resumed(managed::Ref<dfTweenNotification> handler) { Resumed.Add(handler); }
    void remove_Resumed(managed::Ref<dfTweenNotification> handler) { Resumed.Remove(handler); }
    void add_WasReset(managed::Ref<dfTweenNotification> handler) { WasReset.Add(handler); }
    void remove_WasReset(managed::Ref<dfTweenNotification> handler) { WasReset.Remove(handler); }
    void add_Completed(managed::Ref<dfTweenNotification> handler) { Completed.Add(handler); }
    void remove_Completed(managed::Ref<dfTweenNotification> handler) { Completed.Remove(handler); }

    // ---- Fields, in order ----------------------------------------------------------------------------------
    managed::Ref<managed::String> tweenName;
    managed::Ref<dfFrameClip> clip;
    managed::Ref<dfMemberRef> target;
    managed::Ref<dfMemberHandle> boundTarget;
    Notification Started;
    Notification Stopped;
    Notification Paused;
    Notification Resumed;
    Notification WasReset;
    Notification Completed;
    dfTweenRepeatMode repeatMode = dfTweenRepeatMode::Repeat;
    float length = 1.0f;
    bool autoRun = false;
    bool JumpToLastOnStop = false;
    dfPlayDirection direction = dfPlayDirection::Forward;
    bool wasAutoStarted = false;
    bool isRunning = false;
    bool isPaused = false;

private:
    managed::Ref<managed::IEnumerator> Run();
    // The clip's list when there is one.
    managed::Ref<dfFrameClip::FrameList> Frames();
};

} // namespace GuiKit
