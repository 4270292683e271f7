/*
 * Wires named events of one component to a member tween's Play, Stop and Reset. OnEnable and Start
 * both try to bind, get_IsValid decides whether the configuration allows it, and Bind has
 * BindEvent make one binding for each event name given. isBound is the shared guard: it makes a
 * second Bind harmless and lets Unbind, run from OnDisable, act once per binding round.
 */
#include "GuiKit/Markup/Tweens/dfTweenTriggerBinder.h"

#include <string>

#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/Tweens/dfTweenComponent.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Reflection.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Object.h"

namespace GuiKit {

namespace TriggerBinderDetail {

bool HasText(const managed::Ref<managed::String>& text) { return text && text->GetLength() > 0; }

// An instance field of the name, public or not, in the class or a parent (an event's delegate field).
bool HasField(const managed::Class* klass, const managed::Ref<managed::String>& name)
{
    return klass != nullptr && klass->FindField(name->ToUtf8()) != nullptr;
}

} // namespace TriggerBinderDetail

bool dfTweenTriggerBinder::get_IsValid()
{
    using TriggerBinderDetail::HasText;
    if (!Tween || !managed::As<dfMemberTweenBase>(Tween) || !EventSource)
        return false;
    if (!HasText(StartEvent) && !HasText(StopEvent) && !HasText(ResetEvent))
        return false;
    const managed::Class* source = EventSource->GetClass();
    // One bad name rejects the whole binder: with StartEvent matching a field and StopEvent
    // misspelt, neither is bound and nothing is raised.
    for (const managed::Ref<managed::String>* name : {&StartEvent, &StopEvent, &ResetEvent})
        if (HasText(*name) && !TriggerBinderDetail::HasField(source, *name))
            return false;
    return true;
}

void dfTweenTriggerBinder::Bind()
{
    using TriggerBinderDetail::HasText;
    if (isBound || !get_IsValid())
        return;
    // Set before the bindings are made, so that if BindEvent raises on a later event, Unbind still
    // runs and releases the earlier ones.
    isBound = true;
    if (HasText(StartEvent))
        startEventBinding = BindEvent(StartEvent, "Play");
    if (HasText(StopEvent))
        stopEventBinding = BindEvent(StopEvent, "Stop");
    if (HasText(ResetEvent))
        resetEventBinding = BindEvent(ResetEvent, "Reset");
}

void dfTweenTriggerBinder::Unbind()
{
    if (!isBound)
        return;
    isBound = false;
    for (managed::Ref<dfEventBinding>* binding : {&startEventBinding, &stopEventBinding, &resetEventBinding})
    {
        // An event without a name left its reference null.
        if (*binding)
            (*binding)->Unbind();
        binding->Reset();
    }
}

void dfTweenTriggerBinder::OnEnable()
{
    if (get_IsValid())
        Bind();
}

void dfTweenTriggerBinder::Start()
{
    // Catches a binder whose fields were filled in after OnEnable; if OnEnable already bound,
    // isBound makes this call do nothing.
    if (get_IsValid())
        Bind();
}

void dfTweenTriggerBinder::OnDisable() { Unbind(); }

managed::Ref<dfEventBinding> dfTweenTriggerBinder::BindEvent(const managed::Ref<managed::String>& eventName,
                                                             std::string_view operation)
{
    managed::MemberInfo member;
    const bool found = managed::GetFirstMember(
        Tween->GetClass(), operation, managed::kBindingInstance | managed::kBindingPublic | managed::kBindingNonPublic,
        &member);
    // Tested before AddComponent, so a failure here leaves no stray component; a field or property
    // with the operation's name is refused too.
    if (!found || member.kind != managed::MemberKind::Method)
        managed::Throw(managed::New<managed::MissingMemberException>(std::string(KitTexts::kTriggerMissingOperation) +
                                                                     std::string(operation)));
    managed::Ref<dfEventBinding> binding = get_gameObject()->AddComponent<dfEventBinding>();
    binding->set_hideFlags(kHiddenBindingFlags);
    binding->DataSource = managed::New<dfMemberRef>(EventSource, eventName);
    binding->DataTarget = managed::New<dfMemberRef>(Tween, managed::String::FromUtf8(operation));
    binding->Bind();
    return binding;
}

} // namespace GuiKit
