#pragma once
// dfTweenGroup plays a list of playables all at once or one after another and reports its own start, stop, reset
// and completion. It keeps no running flag: it plays while one of its members does.

#include <cstdint>

#include "GuiKit/Markup/Tweens/dfTweenPlayableBase.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

// Stored as a 32-bit integer in scene data; any value but Concurrent plays in sequence.
enum class dfTweenGroupMode : int32_t
{
    Concurrent = 0,
    Sequence = 1,
};

class dfTweenGroup : public dfTweenPlayableBase
{
    VELMO_SCRIPT("", dfTweenGroup, dfTweenPlayableBase)
    VELMO_FIELDS(managed::kFieldSerializeField, tweenName)
    VELMO_FIELDS(managed::kFieldPublic, Tweens)
    VELMO_FIELDS(managed::kFieldNotSerialized, Started, Stopped, WasReset, Completed)
    VELMO_FIELDS(managed::kFieldSerializeField, autoStart)
    VELMO_FIELDS(managed::kFieldPublic, Mode)
    VELMO_EVENTS(Started, Stopped, WasReset, Completed)
    VELMO_PROPERTIES(AutoStart)
    VELMO_METHODS(EnableTween, DisableTween, Start)

public:
    using PlayableList = managed::List<managed::Ref<dfTweenPlayableBase>>;
    using Notification = dfTweenPlayableBase::Notification;

    dfTweenGroup();

    void Reset() override;
    void Stop() override;
    void Play() override;
    bool get_IsPlaying() override;
    void set_TweenName(managed::Ref<managed::String> value) override { tweenName = std::move(value); }
    managed::Ref<managed::String> get_TweenName() override { return tweenName; }

    bool get_AutoStart() const { return autoStart; }
    void set_AutoStart(bool value) { autoStart = value; }

    // The first member whose TweenName is name (ordinal); nothing when none.
    void EnableTween(managed::Ref<managed::String> name);
    // The first member whose game object is named name (not its TweenName); nothing when none.
    void DisableTween(managed::Ref<managed::String> name);

    void Start();

    void add_Started(managed::Ref<dfTweenNotification> handler) { Started.Add(handler); }
    void remove_Started(managed::Ref<dfTweenNotification> handler) { Started.Remove(handler); }
    void add_Stopped(managed::Ref<dfTweenNotification> handler) { Stopped.Add(handler); }
    void remove_Stopped(managed::Ref<dfTweenNotification> handler) { Stopped.Remove(handler); }
    void add_WasReset(managed::Ref<dfTweenNotification> handler) { WasReset.Add(handler); }
    void remove_WasReset(managed::Ref<dfTweenNotification> handler) { WasReset.Remove(handler); }
    void add_Completed(managed::Ref<dfTweenNotification> handler) { Completed.Add(handler); }
    void remove_Completed(managed::Ref<dfTweenNotification> handler) { Completed.Remove(handler); }

    // ---- Fields, in order ----------------------------------------------------------------------------------
    managed::Ref<managed::String> tweenName;
    managed::Ref<PlayableList> Tweens;
    Notification Started;
    Notification Stopped;
    Notification WasReset;
    Notification Completed;
    bool autoStart = false;
    dfTweenGroupMode Mode = dfTweenGroupMode::Concurrent;

private:
    managed::Ref<managed::IEnumerator> RunConcurrent();
    managed::Ref<managed::IEnumerator> RunSequence();
};

} // namespace GuiKit
