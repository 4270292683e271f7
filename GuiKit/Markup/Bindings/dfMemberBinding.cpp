/*
 * Copies a value between members of two components, either by comparing readings once per frame or
 * when named events fire. OnEnable and Start lead to TryBind, which checks the references, makes a
 * handle for each member and does the first copy; OnDisable undoes this through Unbind. Later
 * copies go through the same two handles: Update asks them what has changed, while the
 * event-driven class is called back by event bindings it adds to its own game object. Values pass
 * through FormattedSourceValue on the way to the target and unformatted on the way back.
 */
#include "GuiKit/Markup/Bindings/dfMemberBinding.h"

#include "GuiKit/KitTexts.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Object.h"

namespace GuiKit {

using managed::Ref;
using managed::Value;

// ---- dfMemberBinding ------------------------------------------------------------------------------------------

void dfMemberBinding::OnEnable()
{
    if (DataSource && DataTarget && !isBound && DataSource->get_IsValid() && DataTarget->get_IsValid())
        Bind();
}

void dfMemberBinding::Start()
{
    // A second chance for references that were not yet valid in OnEnable; a binding already made
    // is left alone by the isBound test.
    OnEnable();
}

void dfMemberBinding::OnDisable()
{
    Unbind();
}

Ref<managed::String> dfMemberBinding::ToString()
{
    return BindingText(DataSource, DataTarget);
}

bool dfMemberBinding::ReferencesValid()
{
    return DataSource && DataTarget && DataSource->get_IsValid() && DataTarget->get_IsValid();
}

bool dfMemberBinding::CheckReferences()
{
    if (ReferencesValid())
        return true;
    VelmoEngine::Debug::LogError(BindingMessage(KitTexts::kMemberBindingInvalid, DataSource, DataTarget));
    return false;
}

bool dfMemberBinding::MakeHandles()
{
    // Making a handle reads its member and writes the same value back, so a property's public
    // setter already runs here, before the first copy.
    sourceHandle = DataSource->GetHandle();
    targetHandle = DataTarget->GetHandle();
    return sourceHandle && targetHandle;
}

void dfMemberBinding::ChooseFormat()
{
    const managed::Class* text = managed::GetCoreClasses().string;
    // For example, a number 5 with the format "HP {0}" reaches a text target as "HP 5"; a text
    // source is passed on as it is.
    if (targetHandle->GetValueClass() == text && sourceHandle->GetValueClass() != text)
        useFormat = ValueFormat && ValueFormat->GetLength() > 0;
}

Ref<managed::Object> dfMemberBinding::FormattedSourceValue()
{
    Ref<managed::Object> value = sourceHandle->GetValue();
    if (!useFormat || !ValueFormat || ValueFormat->GetLength() == 0)
        return value;
    const Value args[] = {Value::FromObject(value)};
    return managed::Format(ValueFormat.Get(), args);
}

bool dfMemberBinding::TryBind()
{
    if (isBound)
        return true;
    if (!CheckReferences())
        return false;
    isBound = MakeHandles();
    if (!isBound)
        return false;
    ChooseFormat();
    targetHandle->SetValue(FormattedSourceValue());
    return true;
}

void dfMemberBinding::Unbind()
{
    if (!isBound)
        return;
    // Update tests the handles and not isBound, so clearing them is what stops the polling.
    sourceHandle.Reset();
    targetHandle.Reset();
    isBound = false;
}

bool dfMemberBinding::MembersMatch()
{
    if (!ReferencesValid())
        return false;
    // Stricter than binding itself: an int source and a float target do not match, although the
    // handle would convert the value.
    return DataSource->GetMemberClass() == DataTarget->GetMemberClass();
}

void dfMemberBinding::Update()
{
    if (!sourceHandle || !targetHandle)
        return;
    // The source is asked first and wins: if it becomes 5 while the target becomes 9 in the same
    // frame, the target is overwritten with 5.
    if (sourceHandle->HasChanged())
    {
        targetHandle->SetValue(FormattedSourceValue());
        sourceHandle->AcceptCurrent();
    }
    else if (TwoWay && targetHandle->HasChanged())
    {
        // Say a source of 12 goes to a target whose setter limits it to 10: next frame the target
        // reads 10 against the remembered 12, the source receives 10, and AcceptCurrent makes 10
        // the new reference, so the copying ends.
        sourceHandle->SetValue(targetHandle->GetValue());
        targetHandle->AcceptCurrent();
    }
}

// ---- dfEventDrivenBinding -------------------------------------------------------------------------------------

namespace eventdrivenbinding_detail {

// An event name without the white space around it; null when nothing is left.
Ref<managed::String> EventName(const Ref<managed::String>& name)
{
    Ref<managed::String> trimmed = name ? name->Trim() : Ref<managed::String>();
    return trimmed && trimmed->GetLength() > 0 ? trimmed : Ref<managed::String>();
}

} // namespace eventdrivenbinding_detail

bool dfEventDrivenBinding::TryBind()
{
    if (isBound)
        return true;
    if (!CheckReferences())
        return false;
    // A binding without a source event stays unbound, so the next start-up message binds again: the event
    // bindings of the last attempt go first, or each attempt would leave one more copying back.
    DropEventBindings();
    if (!MakeHandles())
        return false;
    // The handles exist by now, so a handler that fires early finds both.
    if (Ref<managed::String> sourceEvent = eventdrivenbinding_detail::EventName(SourceEventName))
        sourceEventBinding = MakeEventBinding(DataSource->Owner, sourceEvent, KitTexts::kSourceValueChangedHandler);
    // Formatting is chosen only without a target event, because a text such as "HP 5" could not be
    // copied back as the number 5.
    if (Ref<managed::String> targetEvent = eventdrivenbinding_detail::EventName(TargetEventName))
        targetEventBinding = MakeEventBinding(DataTarget->Owner, targetEvent, KitTexts::kTargetValueChangedHandler);
    else
        ChooseFormat();
    targetHandle->SetValue(FormattedSourceValue());
    isBound = static_cast<bool>(sourceEventBinding);
    return isBound;
}

void dfEventDrivenBinding::Unbind()
{
    if (!isBound)
        return;
    // The handles stay set; Update does nothing in this class, and the next TryBind replaces them.
    isBound = false;
    DropEventBindings();
}

void dfEventDrivenBinding::DropEventBindings()
{
    // Pointers to the fields, so that Reset clears the members themselves and not copies of them.
    for (Ref<dfEventBinding>* binding : {&sourceEventBinding, &targetEventBinding})
    {
        if (!*binding)
            continue;
        (*binding)->Unbind();
        VelmoEngine::Object::Destroy(Ref<VelmoEngine::Object>(*binding));
        binding->Reset();
    }
}

Ref<dfEventBinding> dfEventDrivenBinding::MakeEventBinding(const Ref<VelmoEngine::Component>& component,
                                                           const Ref<managed::String>& eventName,
                                                           std::string_view handlerName)
{
    Ref<dfEventBinding> binding = get_gameObject()->AddComponent<dfEventBinding>();
    if (!binding)
        return binding;
    binding->set_hideFlags(kHiddenBindingFlags);
    binding->DataSource = managed::New<dfMemberRef>(component, eventName);
    // The handler is given by name, so the KitTexts constants must agree with the names of the two
    // methods below.
    binding->DataTarget = managed::New<dfMemberRef>(Ref<VelmoEngine::Component>(this),
                                                    managed::String::FromUtf8(handlerName));
    binding->Bind();
    return binding;
}

void dfEventDrivenBinding::OnSourceValueChanged()
{
    if (targetHandle && sourceHandle)
        targetHandle->SetValue(FormattedSourceValue());
}

void dfEventDrivenBinding::OnTargetValueChanged()
{
    if (targetHandle && sourceHandle)
        sourceHandle->SetValue(targetHandle->GetValue());
}

} // namespace GuiKit
