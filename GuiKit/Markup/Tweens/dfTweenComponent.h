#pragma once
// Member tweens: dfMemberTweenBase holds the configuration, the run-time flags, the pause logic and the automatic
// start; dfTweenComponent<T> the start and end values, the six events and the run over real time. The typed
// tweens (dfTweenTypes.h) supply Offset and Lerp.
//
// Serialized fields are lower-camel (scene data names them so), each with a property of the upper-camel name, as
// the controls do; jumpToEndOnStop has no property.

#include <cstdint>

#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/Bindings/dfMemberRef.h"
#include "GuiKit/Markup/Tweens/dfEasingFunctions.h"
#include "GuiKit/Markup/Tweens/dfTweenPlayableBase.h"
#include "Platform/Managed/Box.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Routine.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

// Stored as a 32-bit integer in scene data.
enum class dfTweenRepeatMode : int32_t
{
    Once = 0,
    Repeat = 1,
    PingPong = 2,
};

class dfMemberTweenBase : public dfTweenPlayableBase
{
    VELMO_SCRIPT("", dfMemberTweenBase, dfTweenPlayableBase)
    VELMO_FIELDS(managed::kFieldSerializeField, tweenName, target, curve, easeStyle, duration, syncStartWhenRun,
                 startIsOffset, syncEndWhenRun, endIsOffset, repeatMode, autoRun, jumpToEndOnStop, delay)
    VELMO_FIELDS(managed::kFieldNotSerialized, easingFunction, boundMember, isRunning, isPaused, wasAutoStarted)
    VELMO_PROPERTIES(Target, Curve, EaseStyle, Duration, SyncStartWhenRun, StartIsOffset, SyncEndWhenRun,
                     EndIsOffset, RepeatMode, AutoRun, Delay, IsPaused)
    VELMO_METHODS(Pause, Resume, ToString)

public:
    dfMemberTweenBase();

    // Enabled and a run in progress.
    bool get_IsPlaying() override;
    // A null name reads as the engine object's text form, which is then kept.
    managed::Ref<managed::String> get_TweenName() override;
    void set_TweenName(managed::Ref<managed::String> value) override;

    managed::Ref<dfMemberRef> get_Target();
    void set_Target(managed::Ref<dfMemberRef> value);
    managed::Ref<VelmoEngine::AnimationCurve> get_Curve();
    void set_Curve(managed::Ref<VelmoEngine::AnimationCurve> value);
    // Restarts a running tween.
    dfEaseStyle get_EaseStyle();
    void set_EaseStyle(dfEaseStyle value);
    float get_Duration();
    // Stores max(0, value).
    void set_Duration(float value);
    bool get_SyncStartWhenRun();
    void set_SyncStartWhenRun(bool value);
    bool get_StartIsOffset();
    void set_StartIsOffset(bool value);
    bool get_SyncEndWhenRun();
    void set_SyncEndWhenRun(bool value);
    bool get_EndIsOffset();
    void set_EndIsOffset(bool value);
    // Restarts a running tween.
    dfTweenRepeatMode get_RepeatMode();
    void set_RepeatMode(dfTweenRepeatMode value);
    bool get_AutoRun();
    void set_AutoRun(bool value);
    float get_Delay();
    void set_Delay(float value);
    bool get_IsPaused();
    // Pausing an idle tween leaves the flag clear; a change raises paused or resumed.
    void set_IsPaused(bool value);

    void Pause();
    void Resume();

    // "name (object.member)" for a valid target, else the name.
    managed::Ref<managed::String> ToString();

    void Start();

    // The notifications: a message to the own game object, then the event.
    virtual void OnCompleted() = 0;
    virtual void OnReset() = 0;
    virtual void OnStopped() = 0;
    virtual void OnStarted() = 0;
    virtual void OnResumed() = 0;
    virtual void OnPaused() = 0;

protected:
    // Stop then Play when a run is in progress.
    void Restart();
    // Raises for a null or invalid target; the handle otherwise.
    managed::Ref<dfMemberHandle> CheckedHandle();
    // Whether Play may start: enabled, on an object active itself and in the hierarchy.
    bool CanPlay();
    // The elapsed share of a pass: a duration of 0 (or below, from scene data) counts as a whole pass.
    float PassShare(float elapsed) const;

public:
    managed::Ref<managed::String> tweenName;
    managed::Ref<dfMemberRef> target;
    managed::Ref<VelmoEngine::AnimationCurve> curve;
    dfEaseStyle easeStyle = dfEaseStyle::Linear;
    float duration = 1.0f;
    bool syncStartWhenRun = false;
    bool startIsOffset = false;
    bool syncEndWhenRun = false;
    bool endIsOffset = false;
    dfTweenRepeatMode repeatMode = dfTweenRepeatMode::Once;
    bool autoRun = false;
    bool jumpToEndOnStop = false;
    float delay = 0.0f;

    managed::Ref<dfEaseFunction> easingFunction;
    managed::Ref<dfMemberHandle> boundMember;
    bool isRunning = false;
    bool isPaused = false;
    bool wasAutoStarted = false;
};

template <class T>
class dfTweenComponent : public dfMemberTweenBase
{
    VELMO_SCRIPT("", dfTweenComponent, dfMemberTweenBase)
    VELMO_FIELDS(managed::kFieldSerializeField, startValue, endValue)
    VELMO_FIELDS(managed::kFieldNotSerialized, actualStartValue, actualEndValue, Started, Stopped, Paused, Resumed,
                 WasReset, Completed)
    VELMO_PROPERTIES(StartValue, EndValue)
    VELMO_EVENTS(Started, Stopped, Paused, Resumed, WasReset, Completed)
    VELMO_METHODS(Offset, Lerp)

public:
    using Event = Notification;

    T get_StartValue() { return startValue; }
    // Restarts a running tween.
    void set_StartValue(T value)
    {
        startValue = value;
        Restart();
    }
    T get_EndValue() { return endValue; }
    // Restarts a running tween.
    void set_EndValue(T value)
    {
        endValue = value;
        Restart();
    }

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

    void Play() override;
    void Stop() override;
    void Reset() override;

    void OnCompleted() override { Notify(Completed, KitTexts::kTweenCompleted); }
    void OnReset() override { Notify(WasReset, KitTexts::kTweenReset); }
    void OnStopped() override { Notify(Stopped, KitTexts::kTweenStopped); }
    void OnStarted() override { Notify(Started, KitTexts::kTweenStarted); }
    void OnResumed() override { Notify(Resumed, KitTexts::kTweenResumed); }
    void OnPaused() override { Notify(Paused, KitTexts::kTweenPaused); }

    // The configured value applied to the member's current one.
    virtual T Offset(T value, T current) = 0;
    // start to end by time, unclamped.
    virtual T Lerp(T start, T end, float time) = 0;

    // a + (b - a) * t, unclamped: the formula every typed tween applies per component. Formed in double and
    // rounded once, as the engine's Mathf.Lerp.
    static float LerpFloat(float a, float b, float t)
    {
        return static_cast<float>(double(a) + (double(b) - double(a)) * double(t));
    }

    T startValue{};
    T endValue{};
    T actualStartValue{};
    T actualEndValue{};
    Event Started;
    Event Stopped;
    Event Paused;
    Event Resumed;
    Event WasReset;
    Event Completed;

private:
    managed::Ref<managed::IEnumerator> Execute(managed::Ref<dfMemberHandle> handle);
    // The member's value, exactly a T (InvalidCastException otherwise, NullReferenceException for null).
    static T ReadMember(const managed::Ref<dfMemberHandle>& handle);
    static void WriteMember(const managed::Ref<dfMemberHandle>& handle, const T& value);
};

} // namespace GuiKit
