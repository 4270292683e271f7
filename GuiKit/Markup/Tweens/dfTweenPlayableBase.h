#pragma once
// dfTweenPlayableBase: what plays like a tween (member tweens, the frame-list tween, tween groups): played,
// stopped and reset by code, by event bindings and by groups.

#include <string_view>

#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfTweenPlayableBase;

// A notification's handler: the sender.
using dfTweenNotification = managed::Func<void(managed::Ref<dfTweenPlayableBase>)>;

class dfTweenPlayableBase : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", dfTweenPlayableBase, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(Reset, Stop, Play)
    VELMO_GETTERS(IsPlaying)
    VELMO_PROPERTIES(TweenName)
    VELMO_METHODS(Enable, Disable, ToString)

public:
    virtual void Reset() = 0;
    virtual void Stop() = 0;
    virtual void Play() = 0;
    virtual bool get_IsPlaying() = 0;
    virtual void set_TweenName(managed::Ref<managed::String> value) = 0;
    virtual managed::Ref<managed::String> get_TweenName() = 0;

    // The component's enabled flag, for event bindings.
    void Enable();
    void Disable();
    // TweenName, " - ", then the engine object's own text (its name and type).
    managed::Ref<managed::String> ToString();

protected:
    using Notification = managed::EventField<void(managed::Ref<dfTweenPlayableBase>)>;
    // A notification: the message by name to the own game object (this as argument, no receiver required), then
    // the event with this as sender.
    void Notify(const Notification& event, std::string_view message);
};

} // namespace GuiKit
