#pragma once
// dfTweenTriggerBinder plays, stops and resets a member tween when named events of another component fire: one
// hidden event binding per configured event, from the event to the tween's Play, Stop or Reset.

#include "GuiKit/Markup/Bindings/dfEventBinding.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfTweenTriggerBinder : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", dfTweenTriggerBinder, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, Tween, EventSource, StartEvent, StopEvent, ResetEvent)
    VELMO_FIELDS(managed::kFieldNotSerialized, startEventBinding, stopEventBinding, resetEventBinding, isBound)
    VELMO_GETTERS(IsValid)
    VELMO_METHODS(Bind, Unbind, OnEnable, Start, OnDisable)

public:
    // A member tween, a source, at least one event name, and each name given a field (an event's delegate field,
    // public or not) of the source's class or its parents.
    bool get_IsValid();
    // Once until unbound: the start, stop and reset events in that order, each given.
    void Bind();
    // The hidden bindings are unbound and forgotten; they stay on the game object.
    void Unbind();

    void OnEnable();
    void Start();
    void OnDisable();

    // ---- Fields, in order ----------------------------------------------------------------------------------
    managed::Ref<VelmoEngine::Component> Tween;
    managed::Ref<VelmoEngine::Component> EventSource;
    managed::Ref<managed::String> StartEvent;
    managed::Ref<managed::String> StopEvent;
    managed::Ref<managed::String> ResetEvent;
    managed::Ref<dfEventBinding> startEventBinding;
    managed::Ref<dfEventBinding> stopEventBinding;
    managed::Ref<dfEventBinding> resetEventBinding;
    bool isBound = false;

private:
    // A hidden event binding from the source's event to the tween's operation, bound; a tween class without the
    // operation raises MissingMemberException.
    managed::Ref<dfEventBinding> BindEvent(const managed::Ref<managed::String>& eventName, std::string_view operation);
};

} // namespace GuiKit
